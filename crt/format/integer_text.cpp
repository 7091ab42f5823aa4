// _itoa and its kin.
#include <stdlib.h>
#include <string.h>

namespace {

template <class Unsigned>
char* integer_text(Unsigned value, bool negative, char* buffer, int base) {
  // Base 2 is the longest case, with one digit for each bit and the terminator. A minus sign
  // appears only in base 10, which needs far fewer digits.
  char work[8 * sizeof value + 1];
  char *end = work + sizeof work, *start = end;
  *--start = '\0';
  if (base >= 2 && base <= 36) {
    // Negating in the unsigned type also gives the lowest value its magnitude: 0x80000000 stays as
    // it is and prints as -2147483648.
    if (negative && base == 10) value = -value;
    do *--start = "0123456789abcdefghijklmnopqrstuvwxyz"[value % unsigned(base)];
    while (value /= unsigned(base));
    if (negative && base == 10) *--start = '-';
  }
  // The length takes in the terminator. A base outside 2 to 36 copies nothing else and gives an
  // empty string.
  return static_cast<char*>(memcpy(buffer, start, end - start));
}

}  // namespace

extern "C" char* _itoa(int value, char* buffer, int base) { return _ltoa(value, buffer, base); }
extern "C" char* _ltoa(long value, char* buffer, int base) {
  return integer_text<uint32_t>(value, value < 0, buffer, base);
}
extern "C" char* _ultoa(unsigned long value, char* buffer, int base) {
  return integer_text<uint32_t>(value, false, buffer, base);
}
extern "C" char* _lltoa(long long value, char* buffer, int base) {
  return integer_text<uint64_t>(value, value < 0, buffer, base);
}
extern "C" char* _ulltoa(unsigned long long value, char* buffer, int base) {
  return integer_text<uint64_t>(value, false, buffer, base);
}
