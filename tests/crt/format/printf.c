/* Formatted output, where portable.c cannot compare it. */
#include <limits.h>
#include <locale.h>
#include <process.h>
#include <qel/compiler.h>
#include <qel/sys.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

#define INFINITE __builtin_inf()
#define NOT_A_NUMBER __builtin_nan("")

/* Both buffers are shared by the tests, and each PRINTS overwrites them, leaving the narrowed wide
   result in `text`. */
static char text[1024];
static wchar_t wide[1024];

/* Both engines give `expected`. */
static void check_both(int line, int ieee, const char* expected, const char* format, ...) {
  wchar_t wide_format[256];
  va_list arguments;
  va_start(arguments, format);
  /* The wide call further down reads `arguments` from the start again, so this relies on the
     callee working on its own copy of the list. */
  check_equal((ieee ? _vsprintfieee : vsprintf)(text, format, arguments), strlen(expected), format, __FILE__,
              line);
  check_text(text, expected, format, __FILE__, line);
  mbstowcs(wide_format, format, COUNT_OF(wide_format));
  int length = (ieee ? _vswprintfieee : vswprintf)(wide, COUNT_OF(wide), wide_format, arguments);
  check_equal(length, strlen(expected), format, __FILE__, line);
  /* Turned back into bytes so that one `expected` serves both engines. Its length is also the
     expected result of each call. */
  wcstombs(text, wide, sizeof text);
  check_text(text, expected, format, __FILE__, line);
  va_end(arguments);
}
/* A macro, so that a failure is reported with the line of the test rather than that of check_both. */
#define PRINTS(...) check_both(__LINE__, 0, __VA_ARGS__)
#define PRINTS_IEEE(...) check_both(__LINE__, 1, __VA_ARGS__)

TEST(integers_and_text) {
  /* A zero with precision 0 prints no digits, so just the sign remains of "%+.0d", and '#' adds no
     0x to a zero. */
  PRINTS("|+|0|0xff|010|", "%.0d|%+.0d|%#x|%#x|%#o|%#.0o", 0, 0, 0, 255, 8, 0);
  PRINTS("-32768 65535 -9223372036854775808", "%hd %hu %Ld", 0x8000, -1, LLONG_MIN);
  PRINTS("AB12 0XF 0", "%p %#p %p", (void*)0xAB12, (void*)15, NULL);
  /* A flag is accepted after the width, too. A negative precision counts as none, so the zero
     padding of "%05.-3d" still applies. */
  PRINTS("42   |00042|42", "%5-d|%05.-3d|%0d", 42, 42, 42);
  PRINTS("(null) (nu (null)", "%s %.3s %ls", NULL, NULL, NULL);
  /* %S, %C and the l forms take wide text in both engines, while plain %s takes bytes in both.
     Characters are padded with blanks despite the 0 flag. */
  PRINTS("  a|b  |  cd|ef|g", "%03c|%-3lc|%4S|%.2ls|%C", 'a', L'b', L"cd", L"efg", L'g');
  /* No terminator is copied, so the precision alone must stop the reading before the protected
     page. */
  PRINTS("abc", "%.3s", memcpy(before_protected_page(3), "abc", 3));
  PRINTS("ab", "%.2ls", memcpy(before_protected_page(4), L"ab", 4));
}

TEST(long_integers_at_the_edges_of_their_pieces) {
  /* The zeros inside 1000000000000000007 would get lost if a converter that works in groups of
     digits failed to pad the lower ones. */
  PRINTS(
      "18446744073709551615 4294967296 4294967295 -1000000000000000007 1000000000 40000000000 "
      "FFFFFFFFFFFFFFFF",
      "%llu %llu %llu %lld %lld %llo %llX", ULLONG_MAX, 1ULL << 32, (1ULL << 32) - 1, -1000000000000000007LL,
      1000000000LL, 1ULL << 32, ULLONG_MAX);
}

/* Short pieces of text move in words that may overlap; none may reach beyond its own end. */
TEST(texts_of_every_short_length) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (size_t literal = 0; literal < 20; ++literal) {
    for (size_t argument = 0; argument < 20; ++argument) {
      char format[64] = "", expected[64] = "";
      /* With literal 2 and argument 3 the format is "ab%s!", the argument is "cde" and the result
         is "abcde!". */
      strcat(strncat(format, letters, literal), "%s!");
      strcat(strncat(expected, letters, literal + argument), "!");
      /* The terminator is the last byte before the protected page, so reading a whole word across
         it would fault. */
      char* given = memcpy(before_protected_page(argument + 1), letters + literal, argument);
      given[argument] = '\0';
      PRINTS(expected, format, given);
    }
  }
}

TEST(what_is_no_conversion_loses_a_character_and_takes_no_argument) {
  PRINTS("%", "%5%");
  PRINTS("a%", "a%");
  /* The y that fits no conversion is dropped, "%5" stays as plain text, and the 1 is still there
     for %d. */
  PRINTS("%5 1", "%5y %d", 1);
  PRINTS("%* %hd %u 1", "%*y %hhd %zu %d", 1);
  /* Which character is lost depends on the place: the star in "%*5d", but the 5 in "%.*5d". */
  PRINTS("%5d %.*d 1", "%*5d %.*5d %d", 1);
}

TEST(floating_layouts) {
  PRINTS("0.000000e+00 -0 0.00 0.000000", "%e %g %.2f %#g", 0.0, -0.0, 0.0, 0.0);
  /* Rounding comes before the choice of form: 9.5 to one digit becomes 10, whose exponent 1 is not
     below the precision 1, so %g writes an exponent. */
  PRINTS("100000 1e+06 0.0001 1e-05 1.00000 1.e+01", "%g %g %g %g %#g %#.0g", 1e5, 1e6, 1e-4, 1e-5, 1.0, 9.5);
  PRINTS("1 0 10.2 0.000 0.01 1.", "%.0f %.0f %.1f %.3f %.2f %#.0f", 0.7, 0.5, 10.25, 1e-9, 0.009, 1.0);
  /* Each %d after a long double shows that the right number of bytes was taken from the argument
     list. */
  PRINTS("1.5 2 3.65e-4951", "%llg %d %.2Le", 1.5L, 2, __LDBL_DENORM_MIN__);
  /* While this is set, L reads a plain double. It is global, so it must go back to 0 before the
     next test. */
  __ms_ld = 1;
  PRINTS("1.5 2", "%Lg %d", 1.5, 2);
  __ms_ld = 0;
}

TEST(zeros_follow_the_digits_that_identify_a_value) {
  PRINTS("1.0000000000000000000000000e-01", "%.25e", 0.1);
  /* The exact value of 0.3 would show as 0.29999999999999999 with 17 digits; the shorter text that
     reads back as the same double is preferred. */
  PRINTS("0.3 0.30000000000000004 0.09999999999999999", "%.17g %.17g %.17g", 0.3, 0.30000000000000004,
         0.09999999999999999);
  PRINTS("1000000000000000000000000000000.0 1e+23", "%.1f %.20g", 1e30, 1e23);
  PRINTS("0.33333333333333333334", "%.30Lg", 1.0L / 3);
  /* The digits end at the 22nd decimal: 1.236e-20 becomes 1.24e-20, followed by three zeros. */
  PRINTS("0.0000000000000000000124000", "%.25f", 1.236e-20);
}

TEST(special_values_and_the_two_treatments) {
  /* The plain engine prints nothing but the padding for infinities and NaN. %F prints nothing at
     all there, yet takes its argument, so %d still finds 7. */
  PRINTS("     ||  |7", "%5f|%+e|%-2G|%9F%d", INFINITE, NOT_A_NUMBER, -INFINITE, 1.0, 7);
  /* Here the words appear, in the case of the conversion letter, and the 0 flag pads them with
     blanks. */
  PRINTS_IEEE("-infinity -INFINITY   +nan NAN  |1.50", "%f %E %+06.1g %-5LF|%.2F", -INFINITE, -INFINITE,
              NOT_A_NUMBER, (long double)NOT_A_NUMBER, 1.5);
}

TEST(numbered_arguments) {
  PRINTS("b a b", "%2$s %1$s %2$s", "a", "b");
  /* The value is argument 3, the width 5 comes from argument 4 and the precision 2 from argument
     5. */
  PRINTS(" 1.50|7|8", "%3$*4$.*5$Lf|%2$lld|%1$d", 8, 7LL, 1.5L, 5, 2);
  /* A numbered argument does not move the position of the unnumbered ones. */
  PRINTS("1 3 2", "%d %3$d %d", 1, 2, 3);
  PRINTS("nabcdefghijklm", "%14$c%c%c%c%c%c%c%c%c%c%c%c%c%c", 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i',
         'j', 'k', 'l', 'm', 'n');
}

TEST(gaps_and_sizes_beyond_reach_fail) {
  /* "%2$s" fails because nothing tells the type, and so the size, of argument 1. 4294967297 is
     2^32 + 1, which would pass for 1 if it wrapped in 32 bits. */
  static const char* const formats[] = {"%2$s",          "%3$s%1$d%1$d",   "%1$*3$d",        "%268435456$s",
                                        "%4294967297$d", "%4294967297d",   "%.4294967297d",  "%*d",
                                        "%.2147483647f", "%#.2147483647g", "%+.2147483647d", "x%2147483647d"};
  /* One byte is all there is, so a call that wrote two before it failed would hit the protected
     page. */
  char* buffer = before_protected_page(1);
  for (size_t i = 0; i < COUNT_OF(formats); ++i)
    CHECK_FAILS(sprintf(buffer, formats[i], INT_MIN, 1, 1), -1, ERT_INVAL);
  CHECK(sprintf(NULL, "") == -1 && sprintf(text, NULL) == -1);
  CHECK_FAILS(fprintf(NULL, ""), -1, ERT_NULLSTREAM);
}

TEST(counts) {
  /* The second element shows that %hn stores no more than a short. */
  short narrow[2] = {-1, -1};
  int plain;
  long long longest = -1;
  PRINTS("abcdef", "a%hnbc%ndef%lln", narrow, &plain, &longest);
  CHECK(narrow[0] == 1 && narrow[1] == -1 && plain == 3 && longest == 6);
  /* A null pointer for %n is skipped and the text goes on. */
  PRINTS("abcd", "ab%ncd", NULL);
}

TEST(a_wide_string_has_a_capacity) {
  wchar_t* three = before_protected_page(3 * sizeof *three);
  /* "abc" needs four places with its terminator. The result is -1, but the buffer keeps what fits
     and is terminated. */
  CHECK(swprintf(three, 3, L"abc") == -1 && !wcscmp(three, L"ab"));
  CHECK(swprintf(three, 3, L"%2000000000d", 1) == -1 && !wcscmp(three, L"  "));
  CHECK(swprintf(three, 3, L"%d", 12) == 2 && !wcscmp(three, L"12"));
  /* With capacity 0 not even a terminator may be written, and here it would land on the protected
     page. */
  CHECK_EQ(swprintf(three + 3, 0, L""), -1);
  CHECK(_swprintfieee(wide, (size_t)-1, L"%f", INFINITE) == 8 && !wcscmp(wide, L"infinity"));
}

TEST(streams) {
  FILE* stream = fopen("out", "w");
  CHECK_EQ(fprintf(stream, "%1000d|%s\n", 7, "x"), 1003);
  /* On a stream a null %n makes the result negative, though all four characters are written. The
     bad format after it writes nothing, as the file shows. */
  CHECK_EQ(fprintf(stream, "ab%nc%nd", NULL, NULL), -4);
  CHECK_EQ(fprintf(stream, "dropped%2$d", 1, 2), -1);
  CHECK_EQ(_fprintfieee(stream, "%G", NOT_A_NUMBER), 3);
  CHECK(fwide(stream, 0) < 0);
  fclose(stream);
  /* The number fills 1000 places, so offset 998 is its last blank. Text mode turns the newline
     into \r\n. */
  CHECK_STR(read_file("out", NULL) + 998, " 7|x\r\nabcdNAN");

  stream = fopen("out", "w");
  CHECK_EQ(fwprintf(stream, L"%600ls%f", L"wide", INFINITE), 600);
  CHECK_EQ(_fwprintfieee(stream, L"%f", INFINITE), 8);
  CHECK(fwide(stream, 0) > 0);
  fclose(stream);
  CHECK_STR(read_file("out", NULL) + 595, " wideinfinity");

  stream = fopen("out", "r");
  CHECK_FAILS(fprintf(stream, "%d", 1), -1, ERT_NOTWRITE);
  fclose(stream);
}

enum { kThreads = 4, kLines = 200, kLineLength = 1000 };

static void print_lines(void* stream) {
  /* Each call writes 999 blanks and a 1, so the 1 ends each block of kLineLength bytes as long as
     no other thread gets in between. */
  for (int i = 0; i < kLines; ++i) fprintf(stream, "%*d", kLineLength, 1);
}

TEST(the_output_of_one_call_stays_together) {
  FILE* stream = fopen("out", "wb");
  int threads[kThreads], misplaced = 0;
  for (int i = 0; i < kThreads; ++i) threads[i] = _beginthread(print_lines, NULL, 0, stream);
  /* All threads must be done before the position is read and the stream is reopened. */
  for (int i = 0; i < kThreads; ++i) _SysWaitThread(threads[i]);
  CHECK_EQ(ftell(stream), kThreads * kLines * kLineLength);
  CHECK(freopen("out", "rb", stream));
  while (fread(text, kLineLength, 1, stream)) misplaced += text[kLineLength - 1] != '1';
  CHECK_EQ(misplaced, 0);
  fclose(stream);
}

/* All eight calls start from the same `arguments`, so each has to leave the caller's list as it
   was. Narrow and wide calls take turns on stdout. */
static void print_lists(const char* format, const wchar_t* wide_format, ...) {
  va_list arguments;
  va_start(arguments, wide_format);
  vprintf(format, arguments);
  vwprintf(wide_format, arguments);
  vfprintf(stdout, format, arguments);
  vfwprintf(stdout, wide_format, arguments);
  _vprintfieee(format, arguments);
  _vwprintfieee(wide_format, arguments);
  _vfprintfieee(stdout, format, arguments);
  _vfwprintfieee(stdout, wide_format, arguments);
  va_end(arguments);
}

SCENARIO(standard_output) {
  /* The digits mark the first two calls, because the plain engine prints nothing for a NaN. */
  printf("1%f ", NOT_A_NUMBER);
  wprintf(L"2%f ", NOT_A_NUMBER);
  _printfieee("%f ", NOT_A_NUMBER);
  _wprintfieee(L"%f ", NOT_A_NUMBER);
  print_lists("(%f)", L"[%f]", NOT_A_NUMBER);
}

TEST(grouping) {
  PRINTS("1234567", "%'d", 1234567);
  CHECK(setlocale(LC_ALL, "xx_SB"));
  /* Grouping applies to decimal numbers, not to hexadecimal ones or exponents. The width counts
     the separators: "001.234" has 7 characters. */
  PRINTS("-1.234.567 123 12d687 001.234", "%'d %'u %'x %'07d", -1234567, 123, 1234567, 1234);
  PRINTS("1.234,50 1,234500e+03 123.456", "%'.2f %'e %'g", 1234.5, 1234.5, 123456.0);
  PRINTS("10.000.000.000.000.000.000.000.000", "%'.0f", 1e25);
  struct lconv* conventions = localeconv();
  /* Written straight into the library's own conventions: a group of three first, then groups of
     two for the rest. */
  conventions->grouping = "\3\2";
  PRINTS("12.34.56.789", "%'d", 123456789);
  /* One digit is split off and \377 ends the grouping, so "123" stays whole. The two-character
     separator counts twice towards the width 7. */
  conventions->grouping = "\1\377";
  conventions->thousands_sep = "<>";
  PRINTS(" 123<>4", "%'7d", 1234);
  setlocale(LC_ALL, "C");
}

TEST(double_byte_text) {
  static const wchar_t pair[] = {'a', 0x8260, 0x8261, 0}, invalid[] = {'a', 0x4142, 0};
  CHECK(setlocale(LC_ALL, "xx_DB"));
  /* Width and precision count bytes here, and a character is not split: four bytes have room for
     "a" and one pair. With '#' the precision counts characters instead. */
  sprintf(text, "%6ls|%.4ls|%#.2ls|%3lc", pair, pair, pair, 0x8260);
  CHECK_STR(text, " a\x82\x60\x82\x61|a\x82\x60|a\x82\x60| \x82\x60");
  /* 0x4142 has no form in this locale, so both items drop out with their padding and "<>" remains. */
  CHECK_EQ(sprintf(text, "<%5ls%lc>", invalid, 0x4142), 2);
  FILE* stream = tmpfile();
  CHECK_FAILS(fprintf(stream, "<%ls>", invalid), -3, EILSEQ);
  fclose(stream);

  /* In the wide engine, width and precision count wide characters, so the five bytes of the first
     three characters give three places and one blank. */
  CHECK(swprintf(wide, 9, L"%4.3s", "a\x82\x60\x82\x61z") == 4 && !wcscmp(wide + 1, pair));
  CHECK_EQ(swprintf(wide, 9, L"%s", "a\x82"), -1);
  CHECK_EQ(swprintf(wide, 9, L"<%c>", 0x82), 2);
  setlocale(LC_ALL, "C");
}
