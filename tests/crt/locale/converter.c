/* Converters between UCS-2 and a code set with shifts: after SHIFT each byte b stands for 0x400 + b, until
 * UNSHIFT. Built with DECODE it converts to UCS-2, and takes a modifier; without, from UCS-2, through a
 * factory. */
#include <errno.h>
#include <qel/locale_objects.h>
#include <stdlib.h>
#include <string.h>

/* The two shift codes differ in the lowest bit alone, so 0x0E gives 0x0F and the reverse. The row
   is the high byte of 0x400 + b. */
enum { kUnshift = SHIFT ^ 1, kShiftedRow = 4 };

/* The object must stay the first member: convert casts its address back to the descriptor, and
   close frees it as the start of the allocation. */
struct Descriptor {
  ConverterObject object;
  int shifted;
};

static size_t failure(ConverterObject* self, int error) {
  self->error = error;
  return -1;
}

/* Stores all the bytes or none, so a caller that lacks room can be called again from the same
   place. */
static int put(char** output, size_t* room, const char* bytes, size_t count) {
  if (*room < count) return 0;
  memcpy(*output, bytes, count);
  *output += count;
  *room -= count;
  return 1;
}

static size_t convert(ConverterObject* self, char** input, size_t* left, char** output, size_t* room) {
  int* shifted = &((struct Descriptor*)self)->shifted;
  if (!input) {
    /* When the code does not fit, the state stays shifted and the reset can be repeated with more
       room. */
    if (*shifted && output && !put(output, room, (char[]){kUnshift}, 1)) return failure(self, ERT_OUTFULL);
    return *shifted = 0;
  }
#ifdef DECODE
  for (; *left; ++*input, --*left) {
    char byte = **input;
    /* This needs plain char to be unsigned, or a byte above 0x7F would be negative and pass. */
    if (byte > 0x7F) return failure(self, EILSEQ);
    if (byte == SHIFT || byte == kUnshift)
      *shifted = byte == SHIFT;
    else if (!put(output, room, (char[]){byte, *shifted ? kShiftedRow : 0}, 2))
      return failure(self, ERT_OUTFULL);
  }
#else
  for (; *left >= 2; *input += 2, *left -= 2) {
    char row = (*input)[1], bytes[] = {row ? SHIFT : kUnshift, **input};
    int changes = *shifted != (row != 0);
    if (row && row != kShiftedRow) return failure(self, EILSEQ);
    /* The shift code is skipped when the state already fits: the first shifted letter takes two
       bytes, the next one. The state changes only after the store, so a failed character can be
       tried again. */
    if (!put(output, room, bytes + !changes, 1 + changes)) return failure(self, ERT_OUTFULL);
    *shifted = row != 0;
  }
#endif
  return *left ? failure(self, ERT_INVAL) : 0;
}

/* The UCS-2 side comes without its name. */
static ConverterObject* open(ConverterObject* core, const char* to, const char* from) {
  if (!(*from == '\0' || *to == '\0' || strcmp(to, "@fine") == 0)) return NULL;
  struct Descriptor* descriptor = malloc(sizeof *descriptor);
  *descriptor = (struct Descriptor){*core, 0};
  return &descriptor->object;
}

static int close(ConverterObject* self) {
  free(self);
  return 0;
}

static ConverterObject core = {LOADABLE_OBJECT_HEADER(OBJECT_CONVERTER), open, convert, close};

#ifdef DECODE
void* instantiate(void) {
  core.header.version |= CONVERTER_TAKES_MODIFIER;
  return &core;
}
#else
static ConverterObject* make_core(const char* path) { return strstr(path, "\\iconv\\") ? &core : NULL; }
void* instantiate(void) { return make_core; }
#endif
