/*
 * Checks the host's memory calls by comparing what they report with what the kernel lets the
 * program do. Pages go from reserved to committed, protected and freed, with queries and probes in
 * between. The probe writes to the page it tests, and a later step relies on what it left there.
 */
#include <process.h>
#include <qel/sys.h>

#include "check.h"

enum { kPage = HOST_PAGE_SIZE, kReadWrite = HOST_MEM_READ | HOST_MEM_WRITE };

/* The kernel says whether it can write there. */
static int is_writable(void* address) {
  enum { kGetDirectory = 183 };
  /* The kernel copies the current directory's path to the address, so success replaces the bytes
     there; a page it cannot write gives a negative error. */
  return linux_call(kGetDirectory, (long)address, 512, 0) > 0;
}

static void check_stretch(void* address, unsigned size, unsigned state, unsigned access) {
  /* On entry the size limits the search; on return it is the length of the stretch from the
     address on. */
  unsigned found_size = 100 * kPage, found_state, found_access;
  CHECK_EQ(_SysQueryMem(address, &found_size, &found_state, &found_access), 0);
  CHECK(found_size == size && found_state == state && found_access == access);
}

TEST(pages_are_reserved_committed_and_protected) {
  char* base;
  CHECK_EQ(_SysAllocMem((void**)&base, 4 * kPage - 1, 0, kReadWrite), 0);
  CHECK(!is_writable(base));
  CHECK_EQ(_SysSetMem(base, kPage, 0, HOST_MEM_READ), HOST_ERROR_ACCESS_DENIED);
  CHECK_EQ(_SysSetMem(base, 4 * kPage + 1, HOST_MEM_COMMIT, kReadWrite), HOST_ERROR_BAD_ADDRESS);

  char* second = base + kPage;
  /* Bytes 10 to kPage + 9 touch two pages, and both are committed whole. */
  CHECK_EQ(_SysSetMem(second + 10, kPage, HOST_MEM_COMMIT, kReadWrite), 0);
  check_stretch(second + 1, 2 * kPage - 1, HOST_MEM_COMMIT, kReadWrite);
  CHECK(is_writable(second));
  /* The byte is not zero because the probe above left a path there; protecting the page must keep
     it. */
  CHECK(!_SysSetMem(second, 1, 0, HOST_MEM_READ) && !is_writable(second) && *second);
  check_stretch(second, kPage, HOST_MEM_COMMIT, HOST_MEM_READ);
  /* Committing again after a decommit gives a zeroed page, so the path is gone. */
  CHECK(!_SysSetMem(second, 1, HOST_MEM_DECOMMIT, 0) && !_SysSetMem(second, 1, HOST_MEM_COMMIT, kReadWrite) &&
        !*second);

  CHECK_EQ(_SysFreeMem(second), HOST_ERROR_BAD_ADDRESS);
  CHECK_EQ(_SysFreeMem(base), 0);
  CHECK(!is_writable(second));
  CHECK_EQ(_SysFreeMem(base), HOST_ERROR_BAD_ADDRESS);
  CHECK_EQ(_SysAllocMem((void**)&base, -1u, 0, kReadWrite), HOST_ERROR_NO_MEMORY);
}

static volatile int waiting;
static void wait_for_release(void* unused) {
  (void)unused;
  while (waiting) _SysSleep(1);
}

/* Tiles start on a tile, where the place below the last mapping is free and where a thread's stack, which the
   host does not map itself, lies there. */
TEST(tiles_are_aligned) {
  enum { kTiles = 6 };
  char* tiles[kTiles];
  for (int i = 0; i < kTiles; ++i) {
    /* Set before the thread starts, or the thread could end at once and its stack would not be in
       the way. */
    if (i == kTiles / 2) waiting = 1, CHECK(_beginthread(wait_for_release, NULL, 65536, NULL) != -1);
    unsigned size = (i + 1) * 5 * kPage;
    CHECK_EQ(_SysAllocMem((void**)&tiles[i], size, HOST_MEM_COMMIT | HOST_MEM_TILE, kReadWrite), 0);
    CHECK_EQ((unsigned)tiles[i] % HOST_TILE_SIZE, 0);
    check_stretch(tiles[i], size, HOST_MEM_COMMIT | HOST_MEM_TILE, kReadWrite);
    tiles[i][size - 1] = 1;
  }
  waiting = 0;
  for (int i = 0; i < kTiles; ++i) CHECK_EQ(_SysFreeMem(tiles[i]), 0);
}

TEST(the_stack_can_be_queried) {
  unsigned size = 4, state, access;
  CHECK(!_SysQueryMem(&size, &size, &state, &access) && state == HOST_MEM_COMMIT && access & HOST_MEM_WRITE);
}

static const char constant_text[] = "not code";

/* Code can be executed, in the program and in a library, and its stretch ends before the constants. */
TEST(code_is_executable) {
  const char* code[] = {(const char*)check_stretch, (const char*)_SysQueryMem};
  for (int i = 0; i < 2; ++i) {
    unsigned size = 0x10000000, state, access;
    CHECK_EQ(_SysQueryMem(code[i], &size, &state, &access), 0);
    CHECK(state == HOST_MEM_COMMIT && access == (HOST_MEM_READ | HOST_MEM_EXECUTE));
    /* Only the program's own code is compared, as constant_text belongs to the program and not to
       the library. */
    if (i == 0) CHECK(constant_text < code[i] || constant_text >= code[i] + size);
  }
}

TEST(shared_memory_lives_as_long_as_it_is_used) {
  void *base, *again;
  CHECK_EQ(HostAllocSharedMem(&base, "../escape", 1, kReadWrite), HOST_ERROR_BAD_NAME);
  char name[] = "test-00000000";
  /* Adds the tick count's digits to the zeros, lowest first: 1234 gives test-43210000. The
     terminator ends the loop, so digits beyond eight are dropped. */
  for (unsigned i = 5, id = _SysGetTickCount(); name[i]; id /= 10) name[i++] += id % 10;
  CHECK_EQ(HostAllocSharedMem(&base, name, 1, kReadWrite), 0);
  CHECK_EQ(HostAllocSharedMem(&again, name, 1, kReadWrite), HOST_ERROR_ALREADY_EXISTS);
  CHECK_EQ(HostFreeMem(base), 0);
  /* The refused second allocation added no user, so a single free removed the name. */
  CHECK_EQ(HostGetSharedMem(&again, name, kReadWrite), HOST_ERROR_FILE_NOT_FOUND);
}
