// The older formatting functions, whose results take turns in one ring.
#include <qel/runtime.h>
#include <stdarg.h>
#include <stdlib.h>
#include <stream.h>
#include <string.h>

#include "common/static_table.h"

namespace {

constexpr int kWidest = 256;
constexpr int kOverflowMessage = 91;
// The positions that a number without a width is given.
constexpr int kDecimalPositions = 12, kOctalPositions = 12, kHexPositions = 8;

char format_buffer[1024];
char* format_next = format_buffer;
char* format_end;

void set_up_ring(int) { format_end = format_buffer + sizeof format_buffer - 1; }
STATIC_RECORD ring_record = {nullptr, set_up_ring, kFormatBufferPriority};

bool is_width(int width) { return width >= 1 && width <= kWidest; }

// The position of the next slot, at the start of the ring when fewer than `room` bytes are left. Threads
// share the ring without a lock, so each reads the position once: two slots may then overlap, but each lies
// inside the ring.
char* next_slot(int room) {
  char* slot = __atomic_load_n(&format_next, __ATOMIC_RELAXED);
  return format_end - slot < room ? format_buffer : slot;
}

char* claim_slot(char* slot, int size) {
  __atomic_store_n(&format_next, slot + size, __ATOMIC_RELAXED);
  return slot;
}

// `width` blanks and a terminator, in a slot of `size` bytes.
char* blank_field(int width, int size) {
  char* field = claim_slot(next_slot(size), size);
  memset(field, ' ', width);
  field[width] = '\0';
  return field;
}

// A number that is wider than its field loses its sign and its leading digits.
const char* number(unsigned long magnitude, bool negative, unsigned base, int width, int default_positions) {
  int positions = is_width(width) ? width : default_positions;
  char *field = blank_field(positions, positions + 2), *start = field + positions;
  do *--start = "0123456789abcdef"[magnitude % base];
  while ((magnitude /= base) && start > field);
  if (negative && start > field) *--start = '-';
  return is_width(width) ? field : start;
}

}  // namespace

const char* dec(long value, int width) {
  unsigned long bits = value;
  return number(value < 0 ? -bits : bits, value < 0, 10, width, kDecimalPositions);
}
const char* oct(long value, int width) { return number(value, false, 8, width, kOctalPositions); }
const char* hex(long value, int width) { return number(value, false, 16, width, kHexPositions); }

const char* chr(int c, int width) {
  if (!is_width(width)) width = 1;
  char* field = blank_field(width, width + 1);
  if (c >= 0 && c <= 127) field[width - 1] = c;
  return field;
}

const char* str(const char* text, int width) {
  // The text may itself lie in the part of the ring that is about to be reused.
  char copy[sizeof format_buffer];
  int length = min<size_t>(strlen(text), is_width(width) ? width : sizeof format_buffer - 1);
  memcpy(copy, text, length);
  if (!is_width(width)) width = length;
  char* field = blank_field(width, width + 1);
  memcpy(field + width - length, copy, length);
  return field;
}

const char* form(const char* format, ...) {
  char text[sizeof format_buffer];
  va_list arguments;
  va_start(arguments, format);
  int length = __format_bounded(text, sizeof text, format, arguments);
  va_end(arguments);

  char* slot = next_slot(kWidest);
  if (length < 0 || length + 1 > format_end - slot) {
    _PrintErrMsg(kOverflowMessage, nullptr, 0);
    abort();
  }
  return static_cast<char*>(memcpy(claim_slot(slot, length + 1), text, length + 1));
}
