/* Formatted input, where portable.c cannot compare it. */
#include <limits.h>
#include <locale.h>
#include <qel/compiler.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

#define INFINITE __builtin_inf()

/* Marks an item that a failed scan must not have changed. */
enum { kUntouched = 77 };

/* Scans one item from a string and from a stream, with both engines. They must agree, and the streams must be
 * left at `rest`. Gives the result. */
static int scan_everywhere(int ieee, const char* input, const char* format, const char* rest, void* item) {
  wchar_t wide_input[64], wide_format[32];
  /* `item` must point to at least 32 bytes, because that much is copied and compared, whatever the
     conversion stores. */
  char items[3][32], left[64];
  mbstowcs(wide_input, input, COUNT_OF(wide_input));
  mbstowcs(wide_format, format, COUNT_OF(wide_format));
  /* Copied before the first scan, so that all four scans start from the same bytes and a stray
     write shows up in the comparison at the end. */
  for (int i = 0; i < 3; ++i) memcpy(items[i], item, sizeof *items);
  int result = (ieee ? _sscanfieee : sscanf)(input, format, item);
  CHECK_EQ((ieee ? _swscanfieee : swscanf)(wide_input, wide_format, items[2]), result);
  write_file("input", input, strlen(input));
  /* The first pass reads with the narrow function, the second with the wide one, each from a newly
     opened stream, since a stream keeps its orientation. */
  for (int wide = 0; wide < 2; ++wide) {
    FILE* stream = fopen("input", "r");
    CHECK_EQ(wide ? (ieee ? _fwscanfieee : fwscanf)(stream, wide_format, items[1])
                  : (ieee ? _fscanfieee : fscanf)(stream, format, items[0]),
             result);
    CHECK_EQ(fwide(stream, 0) > 0, wide);
    /* What is left must be shorter than 64 bytes, or the terminator would fall outside. */
    left[fread(left, 1, sizeof left, stream)] = '\0';
    CHECK_STR(left, rest);
    fclose(stream);
  }
  for (int i = 0; i < 3; ++i) CHECK(!memcmp(items[i], item, sizeof *items));
  return result;
}

TEST(integers_and_directives) {
  /* EOF means that the input ended before an item began, and 0 that it did not match. A stream
     cannot give back more than one character, so "0xg" fails with just "g" left, where strtol
     would settle for the 0. In "-5" the sign uses up the width of 1. A width of 0 reads nothing,
     yet stores a 0 and counts. 65537 stored through %hd is cut to 1. */
  static const struct {
    const char *input, *format, *rest;
    int result, value;
  } cases[] = {
      {"abc", "%d", "abc", 0, kUntouched},
      {"", "%d", "", EOF, kUntouched},
      {"  ", "%d", "", EOF, kUntouched},
      {"-", "%d", "", 0, kUntouched},
      {"-5", "%1d", "5", 0, kUntouched},
      {"5", "%0d", "5", 1, 0},
      {"0x1f", "%i", "", 1, 31},
      {"-0X1f", "%x", "", 1, -31},
      {"017", "%i", "", 1, 15},
      {"08", "%i", "8", 1, 0},
      {"0xg", "%i", "g", 0, kUntouched},
      {"0x1", "%1x", "x1", 1, 0},
      {"AB12", "%p", "", 1, 0xAB12},
      {"178", "%o", "8", 1, 15},
      {"4294967296", "%d", "", 1, INT_MAX},
      {"-4294967296", "%d", "", 1, INT_MIN},
      {"-1", "%u", "", 1, -1},
      {"99999999999", "%u", "", 1, -1},
      {"-99999999999", "%u", "", 1, -1},
      {"65537", "%hd", "", 1, 1},
      {"0000000000000000000000000000000000000009", "%d", "", 1, 9},
      {" abc d", "%*s%n", " d", 0, 4},
      {"x %y", "x%%y", "", 0, kUntouched},
      {"x?y", "x%%y", "?y", 0, kUntouched},
      {"x", "xy", "", EOF, kUntouched},
      {"1", "%d,", "", 1, 1},
      {"y5", "%*y%d", "", 1, 5},
      {"1 2", "%1$*d%1$d", "", 1, 2},
      {"1", "%4294967297d", "1", EOF, kUntouched},
      {"1", "%268435456$d", "1", EOF, kUntouched},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    int item[8] = {kUntouched};
    CHECK_EQ(scan_everywhere(0, cases[i].input, cases[i].format, cases[i].rest, item), cases[i].result);
    /* The second int must still be 0, which shows that nothing was written past the first. */
    CHECK(item[0] == cases[i].value && item[1] == 0);
  }
  long long low, high;
  /* Both values are out of range: the signed one stops at LLONG_MIN, the unsigned one at its
     maximum, which reads as -1. */
  CHECK_EQ(sscanf("-9223372036854775809 ffffffffffffffffff", "%Ld%llx", &low, &high), 2);
  CHECK(low == LLONG_MIN && high == -1);
}

TEST(text) {
  /* A '-' in a set is an ordinary member, so "[a-z]" takes "a-z" but not "hello". A ']' that comes
     first is a member as well, and a set without a closing bracket reaches to the end of the
     format. The dots show that %c stores no terminator, even when the input ends early. */
  static const struct {
    const char *input, *format, *rest;
    int result;
    const char* value;
  } cases[] = {
      {"hello", "%[a-z]", "hello", 0, "...."},
      {"a-zb", "%[a-z]", "b", 1, "a-z"},
      {"]x[", "%[]x]", "[", 1, "]x"},
      {"ab]", "%[^]]", "]", 1, "ab"},
      {"abc", "%[ba", "c", 1, "ab"},
      {"\xe9\x80\xe9z", "%[\x80\xe9]", "z", 1, "\xe9\x80\xe9"},
      {"ab\xffq", "%[^\xff]", "\xffq", 1, "ab"},
      {" abc", "%2c", "bc", 1, " a.."},
      {" abc", "%2s", "c", 1, "ab"},
      {"a", "%3c", "", 1, "a..."},
      {"a", "%0s", "a", 1, ""},
      {"", "%c", "", EOF, "...."},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    char item[32] = "....";
    CHECK_EQ(scan_everywhere(0, cases[i].input, cases[i].format, cases[i].rest, item), cases[i].result);
    CHECK_STR(item, cases[i].value);
  }
  wchar_t item[16];
  CHECK(scan_everywhere(0, " ab c", "%S", " c", item) == 1 && !wcscmp(item, L"ab"));
  /* Wide members above the bytes, and one that shares its low byte with a member. */
  CHECK(swscanf(L"\u263a\u263aA\u163a", L"%l[A\u263a]", item) == 1 && !wcscmp(item, L"\u263a\u263aA"));
  /* In a negated set the wide member has to stop the scan. */
  CHECK(swscanf(L"ab\u263a", L"%l[^\u263a]", item) == 1 && !wcscmp(item, L"ab"));
}

TEST(floating_values) {
  /* "1ex" fails, where strtod would fall back to 1, because the e is already consumed. Likewise
     "infix" is read as the start of "infinity" and fails at the x, while "-INFx" ends as a
     complete word. The plain engine does not know %F: it matches the letter F in the input as
     text. */
  static const struct {
    int ieee;
    const char *input, *format, *rest;
    int result;
    double value;
  } cases[] = {
      {0, "1e5x", "%lf", "x", 1, 1e5},
      {0, "1ex", "%lf", "x", 0, kUntouched},
      {0, "-.5.", "%lg", ".", 1, -0.5},
      {0, ".", "%lf", "", 0, kUntouched},
      {0, " ", "%lf", "", EOF, kUntouched},
      {0, "1.259", "%4le", "9", 1, 1.25},
      {0, "1", "%0lf", "1", 1, 0},
      {0, "INF", "%lf", "INF", 0, kUntouched},
      {0, "F1", "%lF", "1", 0, kUntouched},
      {1, "2", "%lF", "", 1, 2},
      {1, "-INFx", "%lf", "x", 1, -INFINITE},
      {1, "Infinity", "%lf", "", 1, INFINITE},
      {1, "infix", "%lf", "x", 0, kUntouched},
      {1, "nax", "%lf", "x", 0, kUntouched},
  };
  double item[4];
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    *item = kUntouched;
    CHECK_EQ(scan_everywhere(cases[i].ieee, cases[i].input, cases[i].format, cases[i].rest, item),
             cases[i].result);
    CHECK(*item == cases[i].value);
  }
  /* Kept out of the table because a NaN equals nothing, not even itself. */
  CHECK(scan_everywhere(1, "nanx", "%lf", "x", item) == 1 && *item != *item);

  long double extended;
  CHECK(sscanf("0.1", "%Lf", &extended) == 1 && extended == 0.1L);
  /* Makes %Lf store a plain double, which is what `item` holds. It must be reset for the tests
     that follow. */
  __ms_ld = 1;
  CHECK(sscanf("0.25", "%Lf", item) == 1 && *item == 0.25);
  __ms_ld = 0;

  static char very_long[6000];
  /* A 1 with 5900 zeros and an exponent of -5900 is 1, though neither part alone fits a double. */
  sprintf(very_long, "1%05900de-5900", 0);
  CHECK(sscanf(very_long, "%lf", item) == 1 && *item == 1);
}

TEST(arguments) {
  int v[14] = {0};
  CHECK_EQ(sscanf("5 6 7", "%14$d %2$d %d", v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8, v + 9,
                  v + 10, v + 11, v + 12, v + 13),
           3);
  /* The unnumbered %d takes the first pointer, however many numbered ones came before it. */
  CHECK(v[13] == 5 && v[1] == 6 && v[0] == 7);
  /* Items with a null pointer are read but neither stored nor counted, so the result is 1. */
  CHECK(sscanf("1 a 2", "%d %s %n%d", NULL, NULL, NULL, v) == 1 && v[0] == 2);
  CHECK(sscanf("1", NULL) == 0 && sscanf(NULL, "") == EOF && fscanf(NULL, "") == EOF);
}

TEST(locales) {
  static const wchar_t pair[] = {'a', 0x8260, 0};
  wchar_t wide[4] = {0};
  char text[8];
  float value;
  CHECK(setlocale(LC_ALL, "xx_SB"));
  CHECK(sscanf("1,5", "%f", &value) == 1 && value == 1.5);
  CHECK(setlocale(LC_ALL, "xx_DB"));
  /* The width 2 counts characters, not bytes: "a" and one pair take three bytes, and "z" is left
     for %s. */
  CHECK(sscanf("a\x82\x60z", "%2ls%s", wide, text) == 2 && !wcscmp(wide, pair) && !strcmp(text, "z"));
  /* A lead byte without its second byte is no character, so nothing is assigned. */
  CHECK_EQ(sscanf("\x82", "%lc", wide), 0);
  CHECK(swscanf(pair, L"%s", text) == 1 && !strcmp(text, "a\x82\x60"));
  /* 0x4142 cannot be turned into bytes in this locale, so the conversion to narrow text fails. */
  CHECK_EQ(swscanf(L"\x4142", L"%s", text), 0);
  setlocale(LC_ALL, "C");
}
