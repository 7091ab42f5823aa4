#include <malloc.h>
#include <qel/compiler.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

typedef void* Copy(void*, const void*, size_t);

static size_t next_length(size_t length) { return length < 140 ? length + 1 : length * 2 + 3; }

TEST(copies_and_fills_change_exactly_their_bytes) {
  enum { kSize = 5200, kBase = 100 };
  static char actual[kSize], expected[kSize], pattern[kSize];
  Copy* const copies[] = {memmove, _p6memmove, _pfmemmove, memcpy, _p6memcpy};
  static const int distances[] = {-70, -17, -4, -1, 0, 1, 3, 16, 65};
  for (size_t i = 0; i < kSize; ++i) pattern[i] = random_below(256);

  for (size_t n = 0; n < 4900; n = next_length(n)) {
    for (size_t c = 0; c <= COUNT_OF(copies); ++c) {
      for (size_t d = 0; d < COUNT_OF(distances); ++d) {
        size_t to = kBase + random_below(4), from = to + distances[d], span = n + 2 * kBase;
        for (size_t i = 0; i < span; ++i) actual[i] = expected[i] = pattern[i];
        for (size_t i = 0; i < n; ++i) expected[to + i] = c < COUNT_OF(copies) ? pattern[from + i] : 0xA5;
        CHECK(actual + to == (c == COUNT_OF(copies)
                                  ? memset(actual + to, 0x1A5, n)
                                  : copies[c](actual + to, (c < 3 ? actual : pattern) + from, n)));
        CHECK(memcmp(actual, expected, span) == 0);
      }
    }
  }
  CHECK(_pfmemcpy == _p6memcpy);
}

TEST(nothing_is_touched_beyond_arguments_that_end_at_a_protected_page) {
  char *a_end = (char*)before_protected_page(9000) + 9000, *b_end = (char*)before_protected_page(9000) + 9000;
  for (size_t n = 0; n < 8000; n = next_length(n)) {
    for (size_t shift = 0; shift < 4; ++shift) {
      char *a = a_end - n - 1, *b = b_end - n - 1 - shift;
      for (size_t i = 0; i < n; ++i) a[i] = i % 2 ? 0x80 : 1;
      a[n] = 0, a[-1] = shift % 2 ? 'x' : 0;
      CHECK(strlen(a) == n && strchr(a, 0) == a + n && strrchr(a, 0) == a + n && !strchr(a, 'x'));
      CHECK(memchr(a, 0, -1) == a + n && !memchr(a, 'x', n + 1) && !strstr(a, "\1\x80x") && !strpbrk(a, "x"));
      CHECK(strcpy(b, a) == b && !strcmp(a, b) && !strcmp(b, a) && !memcmp(a, b, n + 1) &&
            !strncmp(a, b, -1));
      CHECK(!stricmp(a, b) && strspn(a, "\1\x80") == n && memccpy(b, a, 0, -1) == b + n + 1);
      if (n == 0) continue;
      b[n - 1] = 0xF0;
      CHECK(strcmp(b, a) == 0xF0 - a[n - 1] && memcmp(a, b, n) == -1 && strncmp(b, a, n) == 1 &&
            !strncmp(a, b, n - 1));
      CHECK(strchr(b, 0xF0) == b + n - 1 && strrchr(b, -16) == b + n - 1 && memchr(b, 0xF0, n) == b + n - 1);

      a[n] = 'x'; /* no terminator at all */
      CHECK(!memcmp(strncpy(b, a, n + 1), a, n + 1) && !strncmp(a, b, n + 1) && !strnicmp(a, b, n + 1));
      *b = 0;
      CHECK_EQ(strlen(strncat(b, a + 1, n)), n);
      memmove(a + 1, a, n), memmove(a, a + 1, n), memset(a, 0, n + 1);
    }
  }
}

TEST(searching_and_splitting) {
  const char* text = "aababc";
  CHECK(strstr(text, "abc") == text + 3 && strstr(text, "") == text && !strstr(text, "abcd"));
  CHECK(strrchr(text, 'a') == text + 3 && strcspn(text, "cb") == 2 && strcspn(text, "") == 6);
  char line[] = ",,one, two,";
  CHECK_STR(strtok(line, ","), "one");
  CHECK_STR(strtok(NULL, " ,"), "two");
  CHECK(!strtok(NULL, ",") && !strtok(NULL, ","));
}

TEST(extensions) {
  char text[8] = "aBc-d";
  CHECK_STR(strrev(text), "d-cBa");
  CHECK_STR(strupr(text), "D-CBA");
  CHECK_STR(strlwr(strnset(text, 'X', 2)), "xxcba");
  CHECK_STR(strdup(strset(text, '.')), ".....");
  _swab("12345", text, 5);
  CHECK_STR(text, "2143");
  CHECK(memcmp(strncpy(text, "ab", 6), "ab\0\0\0\0", 6) == 0);
  CHECK(!stricmp("Tree", "tREE") && stricmp("a", "C") == -2 && stricmp("ab", "A") == 'b' &&
        !strnicmp("abX", "ABy", 2));
  CHECK(strcmpi("_", "A") == '_' - 'a' && memicmp("a\0B", "A\0c", 3) == -1);
}

TEST(wide_strings) {
  wchar_t text[12], *position;
  CHECK(!wcscmp(wcsncat(wcscat(wcscpy(text, L"\x141 a"), L" b"), L"cde", 1), L"\x141 a bc") &&
        wcslen(text) == 6);
  CHECK(wcscmp(L"\xFFFF", L"\1") == 0xFFFE && wcsncmp(L"ab", L"az", 2) == -1 &&
        wmemcmp(L"\0a", L"\0d", 2) == -3);
  CHECK(wcsrchr(text, ' ') == text + 3 && wcschr(text, 0) == text + 6 && wcsstr(text, L"a b") == text + 2);
  CHECK(!wcspbrk(text, L"A\x241") && wcsspn(text, L"\x141 ") == 2 && wcscspn(text, L"\x100") == 6 &&
        !wcsnicmp(L"aB", L"Ab!", 2));
  CHECK(wcstok(text, L" ", &position) == text && wcstok(NULL, L" ", &position) == text + 2);
  CHECK(!wmemcmp(wmemmove(text + 1, text, 3) - 1, L"\x141\x141\0a", 4) && wmemchr(text, 'a', 4) == text + 3);
}

static size_t checked_length;
static void* check_range(void* target, size_t length) { return checked_length = length, (char*)target + 1; }

TEST(writers_consult_the_debug_hook) {
  char text[8];
  _debug_mem_ptr = check_range;
  int whole = strcpy(text, "abc") == text + 1 && checked_length == (size_t)-1;
  int counted =
      strnset(text, 'x', 6) == text + 1 && checked_length == 3 && strncpy(text, "", 5) && checked_length == 5;
  int silent = memcpy(text, "ab", 2) == text && checked_length == 5;
  _debug_mem_ptr = NULL;
  CHECK(whole && counted && silent);
}

TEST(bit_scans_and_tables) {
  for (int bit = 0; bit <= 64; ++bit) {
    unsigned long long above = bit < 64 ? ~0ULL << bit : 0, below = bit < 64 ? ~0ULL >> bit : 0;
    CHECK(_p5cnttz8(above, above >> 32) == bit && _p6cnttz8(above, above >> 32) == bit);
    CHECK(_p5cntlz8(below, below >> 32) == bit && _p6cntlz8(below, below >> 32) == bit);
  }
  CHECK(_unsignedBitsShift.of[128] == 8 && _signedBitsShift.of[255] == 0 && _signedBitsShift.of[128] == 7);
  CHECK(_unsignedBitMask.of[1] == 0xFE && _unsignedBitMask.of[200] == 0 && _signedBitMask.of[191] == 0x80);
}
