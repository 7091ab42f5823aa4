/* Conversions between numbers and text, where portable.c cannot compare them. */
#include <float.h>
#include <limits.h>
#include <locale.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

#define INFINITE __builtin_inf()

/* Returns one static buffer, so the next call overwrites the last result; the loops below finish
   with one row before they widen the next. A text of 128 or more characters would be left without
   a terminator. */
static const wchar_t* widened(const char* text) {
  static wchar_t wide[128];
  mbstowcs(wide, text, COUNT_OF(wide));
  return wide;
}

/* Comparing bits instead of values tells -0.0 from 0.0, which == treats as equal, and lets a NaN
   match itself. */
static unsigned long long bits_of(double value) {
  unsigned long long bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(integers_from_text) {
  /* `used` counts leading blanks and the sign: "  -0x1A" is 2 + 1 + 2 + 2 = 7. When no digit
     follows, as in " +", the end goes back to the very start, and "0x" counts as the single digit
     0. Overflow clamps the value but still consumes all digits. "zZ" is 35 * 36 + 35 = 1295. */
  static const struct {
    const char* text;
    int base;
    long value;
    int used, error;
  } cases[] = {
      {"  -0x1A", 0, -26, 7, 0},
      {"0x", 16, 0, 1, 0},
      {"0xg", 0, 0, 1, 0},
      {"08", 0, 0, 1, 0},
      {"zZ", 36, 1295, 2, 0},
      {" +", 10, 0, 0, 0},
      {"\x82", 36, 0, 0, 0},
      {"1", 1, 0, 0, EDOM},
      {"1", 37, 0, 0, EDOM},
      {"1", -1, 0, 0, EDOM},
      {"2147483648", 10, LONG_MAX, 10, ERANGE},
      {"-2147483648", 10, LONG_MIN, 11, 0},
      {"-2147483649", 10, LONG_MIN, 11, ERANGE},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    char* end;
    wchar_t* wide_end;
    const wchar_t* wide = widened(cases[i].text);
    CHECK_FAILS(strtol(cases[i].text, &end, cases[i].base), cases[i].value, cases[i].error);
    CHECK_FAILS(wcstol(wide, &wide_end, cases[i].base), cases[i].value, cases[i].error);
    /* Reads the ends that the two checks above have stored, so it has to come after them. */
    CHECK(end - cases[i].text == cases[i].used && wide_end - wide == cases[i].used);
  }
  /* A minus sign is accepted for unsigned types and negates within the type, without an error. */
  CHECK_FAILS(wcstoul(L"-1", NULL, 10), ULONG_MAX, 0);
  CHECK_FAILS(wcstoll(L"-9223372036854775809", NULL, 10), LLONG_MIN, ERANGE);
  CHECK_FAILS(wcstoull(L"18446744073709551616", NULL, 10), ULLONG_MAX, ERANGE);
  /* Unlike strtol above, which clamps to LONG_MAX, atoi lets 2147483648 wrap round to INT_MIN and
     reports nothing. */
  CHECK_FAILS(atoi(" 2147483648"), INT_MIN, 0);
  CHECK(atol("-12x") == -12 && atoll("+123456789012") == 123456789012);
}

TEST(integers_to_text) {
  /* Room for the longest case: 64 binary digits, a sign and the terminator. */
  char text[66];
  /* Base 16 shows the two's complement of a negative number, while base 10 writes a minus sign. */
  CHECK_STR(_itoa(-255, text, 16), "ffffff01");
  CHECK_STR(_ltoa(LONG_MIN, text, 10), "-2147483648");
  CHECK_STR(_ultoa(0, text, 2), "0");
  CHECK_EQ(strlen(_lltoa(-1, text, 2)), 64);
  CHECK_STR(_ulltoa(ULLONG_MAX, text, 36), "3w5e11264sgsf");
}

TEST(floating_values_from_text) {
  /* An exponent without digits is given back, so "1.5e" uses 3 characters. The expected value for
     "-0.0" is a positive zero, and the comparison by bits insists on it. Both texts just under
     DBL_MIN round up to it, but the farther one, ending in 12, also reports ERANGE. The two near
     2.47e-324 lie on either side of half of DBL_TRUE_MIN, so one rounds up to it and the other
     down to 0. */
  static const struct {
    const char* text;
    double value;
    int used, error;
  } cases[] = {
      {"1.5e", 1.5, 3, 0},
      {"1.e+x", 1, 2, 0},
      {" .5", 0.5, 3, 0},
      {"-.", 0, 0, 0},
      {"INF", 0, 0, 0},
      {"-0.0", 0, 4, 0},
      {"0x10", 0, 1, 0},
      {"0e99999999999", 0, 13, 0},
      {"-1e400", -INFINITE, 6, ERANGE},
      {"1e-400", 0, 6, ERANGE},
      {"1e99999999999", INFINITE, 13, ERANGE},
      {"1e-99999999999", 0, 14, ERANGE},
      {"1e23", 1e23, 4, 0},
      {"1.7976931348623158e308", DBL_MAX, 22, 0},
      {"1.7976931348623159e308", INFINITE, 22, ERANGE},
      {"2.2250738585072013e-308", DBL_MIN, 23, 0},
      {"2.2250738585072012e-308", DBL_MIN, 23, ERANGE},
      {"2.4703282292062328e-324", DBL_TRUE_MIN, 23, ERANGE},
      {"2.4703282292062327e-324", 0, 23, ERANGE},
      {"0.0000000000000000000000000000001e31", 1, 36, 0},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    char* end;
    wchar_t* wide_end;
    const wchar_t* wide = widened(cases[i].text);
    CHECK_FAILS(bits_of(strtod(cases[i].text, &end)), bits_of(cases[i].value), cases[i].error);
    CHECK_FAILS(bits_of(wcstod(wide, &wide_end)), bits_of(cases[i].value), cases[i].error);
    CHECK(end - cases[i].text == cases[i].used && wide_end - wide == cases[i].used);
    /* atof gives the same values but is expected to report no error, even for "-1e400". */
    CHECK_FAILS(bits_of(atof(cases[i].text)), bits_of(cases[i].value), 0);
  }
  /* The expected value keeps the first 21 of the 30 digits and has zeros for the other nine. */
  CHECK(strtold("123456789012345678901999999999", NULL) == 123456789012345678901e9L);
  CHECK_FAILS(strtold("1.18973149535723176502e4932", NULL), LDBL_MAX, 0);
  CHECK_FAILS(wcstold(L"1.2e4932", NULL), INFINITE, ERANGE);
  CHECK_FAILS(strtold("3.36210314311209350626e-4932", NULL), LDBL_MIN, 0);
  /* Below LDBL_MIN the result is 0, whereas strtod above does deliver the subnormal DBL_TRUE_MIN. */
  CHECK_FAILS(strtold("1e-4940", NULL), 0, ERANGE);
}

TEST(words_for_the_special_values) {
  char* end;
  /* "infinit" is not the whole long word, so just "inf" is taken and "init" remains. */
  CHECK(_strtodieee("infinit", &end) == INFINITE && !strcmp(end, "init"));
  CHECK(strtold(" -InFiNiTy!", &end) == -INFINITE && !strcmp(end, "!"));
  CHECK(_strtodieee("-in", &end) == 0 && !strcmp(end, "-in"));
  CHECK_EQ(bits_of(_atofieee("-nan")), 0xFFF8000000000000);
  CHECK_EQ(bits_of(_atold("NaN")), 0x7FF8000000000000);
  CHECK_FAILS(_wcstodieee(L"inf", NULL), INFINITE, 0);
}

TEST(enough_digits_read_back_as_the_same_value) {
  char text[64];
  int wrong = 0;
  for (int i = 0; i < 6000; ++i) {
    /* The neighbours of a short decimal are the ones that stopping early could lose. */
    unsigned digits = 1 + random_below(i % 2 ? 999 : ~0u - 1);
    /* Exponents run from -322 to 297: the low end reaches subnormal doubles, and even ten digits
       at the high end stay finite, near 4e306. */
    sprintf(text, "%ue%d", digits, (int)random_below(620) - 322);
    union {
      double value;
      unsigned long long bits;
    } plain = {atof(text)};
    /* The first 2046 rounds take each power of two from DBL_MIN (1 << 52) to 2^1023, where the gap
       below a value is half the gap above. Later rounds step to an adjacent double or stay. */
    plain.bits = i < 2046 ? (i + 1ULL) << 52 : plain.bits + random_below(3) - 1;
    sprintf(text, "%.17g", plain.value);
    wrong += bits_of(atof(text)) != plain.bits;

    /* These exponents keep the value between LDBL_MIN and LDBL_MAX; anything smaller would be read
       back as 0. */
    sprintf(text, "%ue%d", digits, (int)random_below(9800) - 4900);
    union {
      long double value;
      unsigned long long significand;
    } extended = {_atold(text)};
    /* Changes the two lowest bits alone, so the leading bit of the significand stays set. 21
       digits are enough to identify 64 bits, as 17 are for a double. */
    extended.significand ^= random_below(4);
    sprintf(text, "%.21Lg", extended.value);
    wrong += _atold(text) != extended.value;
  }
  CHECK_EQ(wrong, 0);
}

TEST(the_x87_is_left_alone) {
  char text[64];
  double above, huge;
  long double tenth;
  /* Clearing the two EM_ bits unmasks these exceptions, so an overflow or inexact step that ran
     under this control word would trap. */
  unsigned control = (CW_DEFAULT & ~(MCW_PC | EM_OVERFLOW | EM_INEXACT)) | PC_53 | RC_UP;
  /* Flags left over from earlier would raise a pending exception as soon as the new control word
     unmasks them. */
  _clear87();
  _control87(control, ~0u);
  above = strtod("0.3", NULL);
  huge = strtod("1e999", NULL);
  tenth = strtold("0.1", NULL);
  sprintf(text, "%.14e %.0f", 1.0 / 3, 2.5);
  /* Takes the status first, then restores the default control word before any check runs. `after`
     is expected to hold the word that was in force until then. */
  unsigned status = _status87(), after = _control87(CW_DEFAULT, ~0u);
  CHECK(after == control && !(status & MCW_EM));
  /* The double nearest to 0.3 lies below it, so rounding up gives the neighbour one bit higher.
     The text, by contrast, still shows 2.5 as 2, a tie going to even. */
  CHECK(bits_of(above) == bits_of(0.3) + 1 && huge == INFINITE && tenth == 0.1L);
  CHECK_STR(text, "3.33333333333333e-01 2");
}

TEST(reading_a_number_clears_the_exception_flags) {
  /* volatile makes the division happen at run time, which sets the zero-divide flag that strtod
     has to clear. */
  volatile double zero = 0, infinity = 1 / zero;
  CHECK(strtod("1e999", NULL) == infinity);
  CHECK_EQ(_status87() & MCW_EM, 0);
}

TEST(the_buffer_for_digits_needs_memory) {
  int point, negative;
  char text[] = "old";
  /* With no memory left, _ecvt returns NULL and _gcvt replaces "old" by an empty string. The heap
     must be released again at the end. */
  fill_the_heap();
  CHECK_FAILS(_ecvt(1, 1, &point, &negative), NULL, ERT_NOMEM);
  CHECK_STR(_gcvt(1, 1, text), "");
  empty_the_heap();
}

TEST(digits_and_point) {
  /* `point` is where the decimal point stands relative to the digits: 0.009 to two places is 0.01,
     digits "1" with point -1. If rounding leaves no digits, the point of the unrounded value
     stays, so 0.0009 gives -3. A negative count rounds left of the point: 1260 to hundreds is
     1300, digits "13" with point 4. */
  static const struct {
    char* (*convert)(double, int, int*, int*);
    double value;
    int count;
    const char* digits;
    int point;
  } cases[] = {
      {_ecvt, -0.0, 5, "00000", 0},
      {_ecvt, 9.9999, 3, "100", 2},
      {_ecvt, 0.1, 20, "10000000000000000000", 0},
      {_ecvt, 12, 0, "", 2},
      {_ecvt, 12, INT_MIN, "", 2},
      {_ecvt, -INFINITE, 3, "INFINITY", 0},
      {_fcvt, 0.009, 2, "1", -1},
      {_fcvt, 0.001, 2, "", -2},
      {_fcvt, 0.0009, 2, "", -3},
      {_fcvt, 0.5, 0, "", 0},
      {_fcvt, 1.5, 0, "2", 1},
      {_fcvt, -2.5, 0, "2", 1},
      {_fcvt, 99.996, 2, "10000", 3},
      {_fcvt, 1260, -2, "13", 4},
      {_fcvt, 0.01, INT_MIN, "", -1},
      {_fcvt, __builtin_nan(""), 2, "NAN", 0},
  };
  int point, negative;
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    CHECK_STR(cases[i].convert(cases[i].value, cases[i].count, &point, &negative), cases[i].digits);
    CHECK_EQ(point, cases[i].point);
    /* Taken from the sign bit, so -0.0 counts as negative too. */
    CHECK_EQ(negative, bits_of(cases[i].value) >> 63);
  }
  /* However many digits are asked for, the text ends at 342. */
  CHECK_EQ(strlen(_ecvt(1, INT_MAX, &point, &negative)), 342);
  CHECK_EQ(strlen(_fcvt(1e23, INT_MAX, &point, &negative)), 342);
  CHECK_EQ(point, 24);
}

TEST(general_form) {
  /* The exponent form starts when the whole part needs as many digits as `count`: 100 is "1.e+02"
     with 3 but "100." with 4. It also starts below 0.1. Trailing zeros are dropped, which is why
     INT_MAX digits of 1.5 fit into 16 characters. */
  static const struct {
    double value;
    int count;
    const char* text;
  } cases[] = {
      {123.456, 5, "123.46"},
      {100, 3, "1.e+02"},
      {100, 4, "100."},
      {0.05, 1, "5e-02"},
      {-0.1, 3, "-0.1"},
      {1.25e-300, 9, "1.25e-300"},
      {0, 3, "0."},
      {0, 0, "0"},
      {1, -1, ""},
      {1.5, INT_MAX, "1.5"},
      {-INFINITE, 3, "-INFINITY"},
  };
  char text[16];
  for (size_t i = 0; i < COUNT_OF(cases); ++i)
    CHECK_STR(_gcvt(cases[i].value, cases[i].count, text), cases[i].text);
}

TEST(the_point_follows_the_locale) {
  char text[16];
  CHECK(setlocale(LC_ALL, "xx_SB"));
  /* With a comma as the point, "1.5" ends at the dot and gives 1. */
  CHECK(atof("1,5") == 1.5 && atof("1.5") == 1 && wcstod(L",25", NULL) == 0.25);
  CHECK_STR(_gcvt(1.5, 3, text), "1,5");
  /* The locale belongs to the whole process, so it must be put back. */
  setlocale(LC_ALL, "C");
}
