/* Call stacks, from forged frames and from symbol files that are laid out here byte by byte. */
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <qel/debugger.h>
#include <qel/host.h>
#include <qel/runtime.h>
#include <share.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "check.h"

enum { kCode = 0x1000, kCodeSize = 0x1000, kRealCode = 0x10000 };

static int file_number;

/* Real frames belong to no module. */
HostError HostQueryModuleFromAddress(const void* address, char* name, unsigned size, unsigned* offset) {
  (void)size;
  sprintf(name, "made%d", file_number);
  *offset = (unsigned)address;
  return *offset < kRealCode ? HOST_OK : HOST_ERROR_BAD_ADDRESS;
}

typedef struct Frame {
  const void* older;
  unsigned return_address;
} Frame;

static __attribute__((noipa)) void* allocate_below(const void* older) {
  const void* volatile* link = __builtin_frame_address(0);
  const void* real = *link;
  *link = older;
  void* block = _debug_malloc(1, "here", 1);
  *link = real;
  return block;
}

/* The lines that a dump shows for the frames from `older` on. */
static const char* frames_from(const void* older) {
  void* block = allocate_below(older);
  int handle = _sopen("log", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, SH_DENYNO, S_IWRITE);
  _set_crt_msg_handle(handle);
  _dump_allocated(0);
  _set_crt_msg_handle(2);
  _close(handle);
  _debug_free(block, "here", 2);

  char* text = strstr(read_file("log", NULL), "here");
  for (int line = 0; line < 3; ++line) text = strchr(text, '\n') + 1; /* the place, and two real frames */
  char* end = text;
  while (*end == ' ' || *end == 'a') end = strchr(end, '\n') + 1;
  *end = '\0';
  return text;
}

static const char* frame_at(unsigned address) { return frames_from(&(Frame){NULL, address}); }

TEST(damaged_chains) {
  static const char kOne[] = "                     0abcdef0\r\n";
  Frame frames[2] = {{NULL, 1}, {NULL, 0xABCDEF0}};
  char* protected_page = (char*)before_protected_page(8) + 8;
  const void* const ends[] = {&frames[0], &frames[1], (void*)-4, (void*)-4096, protected_page - 4};
  for (size_t i = 0; i < COUNT_OF(ends); ++i) {
    frames[1].older = ends[i];
    CHECK_STR(frames_from(&frames[1]), kOne);
  }
  frames[0] = (Frame){&frames[1], 0};
  CHECK_STR(frames_from(frames), "");
}

static unsigned char image[1024];
static size_t used;

static void put_text(const char* text) { used += sprintf((char*)image + used, "%s", text); }
static void put16(unsigned value) { image[used++] = value, image[used++] = value >> 8; }
static void put32(unsigned value) { put16(value), put16(value >> 16); }
static void put_name(const char* name) { image[used++] = strlen(name), put_text(name); }
static void put_public(unsigned offset, int object, const char* name) {
  put32(offset), put16(object), put16(0), put_name(name);
}
static void put_table(int kind, int count, int object) { put16(0), put16(kind), put16(count), put16(object); }
static void put_line(int line, int file, unsigned offset) { put16(line), put16(file), put32(offset); }

/* Where the files say that the module holds the linker's identity of it. */
static unsigned char identity[] = {0x1D, 0xC8, 0x94, 0x0C};

/* Modules beyond 2 whose names the directory finds in those of module 2. */
static int sharing_modules;

/* The code is object 2. Module 1 has only names; module 2 has names and lines. */
static void make_file(int version, int claimed_lines) {
  enum { kLx = 64, kObjects = kLx + 196, kDebug = kObjects + 2 * 24 };
  static const int kTypes[] = {2, 0x101, 0x102, 0x10B}, kModules[] = {1, 2, 2, 2};
  size_t starts[5];
  memset(image, 0, sizeof image);
  used = 0, put_text("MZ");
  used = 0x3C, put32(kLx), put_text("LX");
  used = kLx + 0x40, put32(kObjects - kLx), put32(2);
  used = kLx + 0x98, put32(kDebug), put32((unsigned)identity), image[used++] = sizeof identity;
  memcpy(image + used, identity, sizeof identity);
  used = kObjects, put32(0x100), put32(0x100);
  used = kObjects + 24, put32(kCodeSize), put32(kCode);

  starts[0] = used = kDebug + 8;
  put_public(0x10, 2, "first"), put_public(0x18, 1, "other_object"), put_public(0x300, 2, "");
  starts[1] = used;
  used += 16, put_text("HL"), put16(version << 8);
  starts[2] = used;
  put_public(0x10, 2, "second"), put_public(0x100, 2, "a_name_that_is_longer_than_its_field");
  starts[3] = used;
  put_table(3, 0, 0), put32(12 + 12), used += 12, put_name("one.c"), put_name("two.c");
  put_table(4, 1, 0), used += 8;
  put_table(0, claimed_lines, 2), put32(kCode);
  put_line(7, 1, 0x10), put_line(8, 0, 0x30), put_line(9, 3, 0x40), put_line(40000, 2, 0x100);
  starts[4] = used;
  put16(8), put16(12), put32(4 + sharing_modules);
  for (int i = 0; i < 4; ++i)
    put16(kTypes[i]), put16(kModules[i]), put32(starts[i] - kDebug), put32(starts[i + 1] - starts[i]);
  for (int i = 0; i < sharing_modules; ++i)
    put16(2), put16(3 + i), put32(starts[2] - kDebug), put32(starts[3] - starts[2]);
  size_t size = used;
  used = kDebug, put_text("xx04"), put32(starts[4] - kDebug);

  char name[32];
  sprintf(name, "made%d.EXE", ++file_number);
  write_file(name, image, size);
}

TEST(lookups) {
  static const struct {
    unsigned offset;
    const char* line;
  } kCases[] = {
      {0x00F, "                     0000100f\r\n"},
      {0x010, "                        first + 0            [one.c:7]\r\n"},
      {0x02F, "                        first + 1f           [one.c:7]\r\n"},
      {0x030, "                        first + 20\r\n"},
      {0x040, "                        first + 30\r\n"},
      {0x12F, "a_name_that_is_longer_than_its_field + 2f     [two.c:40000]\r\n"},
      {0x130, "a_name_that_is_longer_than_its_field + 30\r\n"},
      {0xFFF, "                            ? + cff\r\n"},
      {kCodeSize, "                     00002000\r\n"},
  };
  make_file(4, 4);
  for (size_t i = 0; i < COUNT_OF(kCases); ++i) CHECK_STR(frame_at(kCode + kCases[i].offset), kCases[i].line);
  make_file(3, 4);
  CHECK_STR(frame_at(kCode + 0x10), "                        first + 0\r\n");
}

TEST(another_build_in_its_place) {
  static const char kNamed[] = "                        first + 0            [one.c:7]\r\n";
  make_file(4, 4);
  CHECK_STR(frame_at(kCode + 0x10), kNamed);
  identity[0] ^= 1; /* built anew and loaded where the first build was */
  CHECK_STR(frame_at(kCode + 0x10), "                     00001010\r\n");
  identity[0] ^= 1;
  CHECK_STR(frame_at(kCode + 0x10), kNamed);
}

TEST(overlapping_subsections) {
  sharing_modules = 20;
  make_file(4, 4);
  sharing_modules = 0;
  CHECK_STR(frame_at(kCode + 0x10), "                     00001010\r\n");
}

SCENARIO(incomplete_table) {
  make_file(4, 5);
  CHECK(strstr(frame_at(kCode + 0x10), "[one.c:7]"));
  CHECK(strstr(frame_at(kCode + 0x130), " + 30\r\n"));
}

/* The damage is found by an allocation that setvbuf makes while it holds the lock of stdout, where the
 * warning goes. */
SCENARIO(incomplete_table_while_stdout_is_held) {
  make_file(4, 5);
  char* block = allocate_below(&(Frame){NULL, kCode + 0x130});
  block[1] = 0;
  _DEBUG_ENTRIES->set_heap_debug(1);
  setvbuf(stdout, NULL, _IOFBF, 8192);
}
