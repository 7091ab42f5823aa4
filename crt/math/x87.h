// The x87's control and status words.
#pragma once

#include <float.h>

inline unsigned read_control_word() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

inline void write_control_word(uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

inline unsigned read_status_word() {
  uint16_t word;
  // This form does not wait, so a pending unmasked exception is not raised by the reading.
  asm volatile("fnstsw %0" : "=am"(word) : : "memory");
  return word;
}

// Does not wait either: pending exceptions are dropped, not raised.
inline void clear_exception_flags() { asm volatile("fnclex" : : : "memory"); }
