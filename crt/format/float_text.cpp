// _ecvt, _fcvt and _gcvt.
#include <stdlib.h>

#include "core/error.h"
#include "core/local.h"
#include "format/characters.h"
#include "format/float_digits.h"
#include "format/strings.h"

namespace {

// The text lives in one buffer kept in the local data, so a later call of any of the three
// functions overwrites it. When its allocation fails, `decpt` and `sign` stay unset.
char* __cvt_core(uint64_t bits, int ndigits, int* decpt, int* sign, bool fixed) {
  char*& buffer = _CrtGetLocalData()->ecvt_text;
  if (!buffer) buffer = static_cast<char*>(allocate_for_good(kMostDigits + 1));
  if (!buffer) return fail(ERT_NOMEM, nullptr);
  BinaryFloat x = unpack(bits);
  *sign = x.negative;
  *decpt = 0;
  if (!x.is_finite()) return strcpy(buffer, special_text(x));
  // The buffer has room for kMostDigits and a terminator. With `fixed`, __ld_to_digits applies the
  // same limit itself.
  if (!fixed) ndigits = min(ndigits, kMostDigits);
  *decpt = __ld_to_digits(x, ndigits, fixed ? kMostDigits : 0, buffer).exponent;
  return buffer;
}

constexpr uint64_t bits_of(double value) { return __builtin_bit_cast(uint64_t, value); }

// Puts the point after `whole` of the digits, and leaves out the zeros at the end. Gives the end.
char* write_with_point(char* out, const char* digits, size_t whole) {
  // Only zeros after the point go, and the point stays: 1200 with `whole` 2 gives "12.".
  size_t length = strlen(digits);
  while (length > whole && digits[length - 1] == '0') --length;
  if (whole == 0) *out++ = '0';
  copy_units(out, digits, whole);
  out[whole] = decimal_point();
  copy_units(out + whole + 1, digits + whole, length - whole);
  return out + length + 1;
}

}  // namespace

extern "C" char* _ecvt(double value, int ndigits, int* decpt, int* sign) {
  return __cvt_core(bits_of(value), ndigits, decpt, sign, false);
}

extern "C" char* _fcvt(double value, int ndigits, int* decpt, int* sign) {
  return __cvt_core(bits_of(value), ndigits, decpt, sign, true);
}

extern "C" char* _gcvt(double value, int ndigits, char* buffer) {
  int count = max(ndigits, 1), decpt, negative;
  const char* digits = ndigits < 0 ? nullptr : __cvt_core(bits_of(value), count, &decpt, &negative, false);
  // This must come before `decpt` and `negative` are read, since neither is set on these paths.
  if (!digits) return strcpy(buffer, "");

  char* out = buffer;
  if (negative) *out++ = '-';
  uint64_t magnitude = bits_of(value) & ~kTopBit;
  if (!is_digit(*digits)) {
    out += strlen(strcpy(out, digits));
  } else if (magnitude == 0) {
    *out++ = '0';
    if (ndigits > 0) *out++ = decimal_point();
  } else if (decpt >= count || magnitude < bits_of(0.1)) {
    // With `count` 3, 123 has `decpt` 3 and becomes 1.23e+02: the point moves behind the first
    // digit, so the exponent is one less.
    out = write_with_point(out, digits, 1);
    if (count == 1) --out;
    out += __fmt_exponent(out, decpt - 1, 'e');
  } else {
    // From 0.1 up, `decpt` is not negative and can serve as a length: 0.5 has 0 and gets its
    // leading zero.
    out = write_with_point(out, digits, decpt);
  }
  *out = '\0';
  return buffer;
}
