/*
 * Gives C callers the x87's control and status words, through the inline helpers.
 */
#include "math/x87.h"

extern "C" void _fpreset() { asm volatile("fninit"); }  // which loads CW_DEFAULT
extern "C" [[gnu::alias("_fpreset")]] void _fpninit();

extern "C" unsigned _control87(unsigned bits, unsigned mask) {
  unsigned previous = read_control_word();
  // Bits outside `mask` keep their value, so a mask of 0 only reads.
  if (mask) write_control_word((bits & mask) | (previous & ~mask));
  return previous;
}

extern "C" unsigned _status87() { return read_status_word(); }

extern "C" unsigned _clear87() {
  unsigned previous = read_status_word();
  clear_exception_flags();
  return previous;
}
