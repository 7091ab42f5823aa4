/*
 * Tests the byte and wide string and memory functions in three ways: against literal answers,
 * against plain loops over random text, and on strings that end at a protected page, where a step
 * too far faults. make_case builds a random pair of strings with the expected answers, and
 * make_pattern, found and unspoilt help to compare them with what the functions return and write.
 * Byte and wide tests share these helpers because a case keeps its characters as unsigned values.
 * The remaining tests cover searches that must not slow down, the debug hook and the bit tables.
 */
#include <malloc.h>
#include <qel/compiler.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

typedef void* Copy(void*, const void*, size_t);

/* Takes every length up to 140, then roughly doubles: 140, 283, 569, 1141, 2285, 4573. Short
   lengths are covered without gaps, and long ones stay cheap. */
static size_t next_length(size_t length) { return length < 140 ? length + 1 : length * 2 + 3; }

TEST(copies_and_fills_change_exactly_their_bytes) {
  /* kBase leaves room below for the distance of -70 and above for the one of 65. The compared span
     of n + 200 bytes stays inside kSize, since n is below 4900. */
  enum { kSize = 5200, kBase = 100 };
  static char actual[kSize], expected[kSize], pattern[kSize];
  Copy* const copies[] = {memmove, _p6memmove, _pfmemmove, memcpy, _p6memcpy};
  static const int distances[] = {-70, -17, -4, -1, 0, 1, 3, 16, 65};
  for (size_t i = 0; i < kSize; ++i) pattern[i] = random_below(256);

  for (size_t n = 0; n < 4900; n = next_length(n)) {
    /* The index one past the table stands for memset, which has other parameters and so cannot be
       in it. */
    for (size_t c = 0; c <= COUNT_OF(copies); ++c) {
      for (size_t d = 0; d < COUNT_OF(distances); ++d) {
        size_t to = kBase + random_below(16), from = to + distances[d], span = n + 2 * kBase;
        for (size_t i = 0; i < span; ++i) actual[i] = expected[i] = pattern[i];
        /* The answer comes from the untouched pattern, so it also holds where source and target
           overlap. For memset it is 0xA5, the low byte of the 0x1A5 passed below. */
        for (size_t i = 0; i < n; ++i) expected[to + i] = c < COUNT_OF(copies) ? pattern[from + i] : 0xA5;
        /* The first three functions must allow overlap and read from the array they write; the
           memcpy forms read from the separate pattern. */
        CHECK(actual + to == (c == COUNT_OF(copies)
                                  ? memset(actual + to, 0x1A5, n)
                                  : copies[c](actual + to, (c < 3 ? actual : pattern) + from, n)));
        CHECK(memcmp(actual, expected, span) == 0);
      }
    }
  }
  /* Both names give the same function, so the table above needs only one of them. */
  CHECK(_pfmemcpy == _p6memcpy);
}

TEST(nothing_is_touched_beyond_arguments_that_end_at_a_protected_page) {
  char *a_end = (char*)before_protected_page(9000) + 9000, *b_end = (char*)before_protected_page(9000) + 9000;
  for (size_t n = 0; n < 8000; n = next_length(n)) {
    for (size_t shift = 0; shift < 17; ++shift) {
      /* The terminator of a is the last byte before the protected page. b ends up to 16 bytes
         earlier, so the two strings meet in many relative alignments. */
      char *a = a_end - n - 1, *b = b_end - n - 1 - shift;
      for (size_t i = 0; i < n; ++i) a[i] = i % 2 ? 0x80 : 1;
      /* The byte before the string is in turn an 'x' and a zero. A function that reads backwards
         to an aligned address must not take either for a match. */
      a[n] = 0, a[-1] = shift % 2 ? 'x' : 0;
      CHECK(strlen(a) == n && strchr(a, 0) == a + n && strrchr(a, 0) == a + n && !strchr(a, 'x'));
      /* The count of -1 becomes the largest size_t, so memchr has to stop at the match and not
         read on towards the page. */
      CHECK(memchr(a, 0, -1) == a + n && !memchr(a, 'x', n + 1) && !strstr(a, "\1\x80x") && !strpbrk(a, "x"));
      CHECK(strcpy(b, a) == b && !strcmp(a, b) && !strcmp(b, a) && !memcmp(a, b, n + 1) &&
            !strncmp(a, b, -1));
      CHECK(!stricmp(a, b) && strspn(a, "\1\x80") == n && strspn(a, "\x80\1\2") == n &&
            strcspn(a, "x") == n && memccpy(b, a, 0, -1) == b + n + 1);
      if (n == 0) continue;
      b[n - 1] = 0xF0;
      /* strcmp gives the difference of the bytes, while memcmp and strncmp give only -1 or 1. For
         n = 1 the last byte of a is 1, and strcmp gives 0xEF. */
      CHECK(strcmp(b, a) == 0xF0 - a[n - 1] && memcmp(a, b, n) == -1 && strncmp(b, a, n) == 1 &&
            !strncmp(a, b, n - 1));
      CHECK(strchr(b, 0xF0) == b + n - 1 && strrchr(b, -16) == b + n - 1 && memchr(b, 0xF0, n) == b + n - 1);

      a[n] = 'x'; /* no terminator at all */
      CHECK(!memcmp(strncpy(b, a, n + 1), a, n + 1) && !strncmp(a, b, n + 1) && !strnicmp(a, b, n + 1));
      *b = 0;
      /* a has no terminator here, so the count alone must stop the read at its last byte, a[n]. */
      CHECK_EQ(strlen(strncat(b, a + 1, n)), n);
      /* The results are not compared: these calls only have to move and fill up to the page
         without a fault. The next shift writes the string anew. */
      memmove(a + 1, a, n), memmove(a, a + 1, n), memset(a, 0, n + 1);
    }
  }
}

/* Characters that sort high and low, and are alike in their low bytes; the first six are bytes. */
static const unsigned kLetters[] = {1, 'q', 'r', 0x7F, 0x80, 0xFF, 0x101, 0x17F, 0x8000, 0xFFFF};

static int sign(int value) { return (value > 0) - (value < 0); }

/* Two strings that agree up to a random point, of random lengths up to about 1000, a character to look for,
 * a bound, and the answers worked out a character at a time. */
enum { kLongest = 1000 };
typedef struct {
  unsigned a[kLongest + 1], b[kLongest + 1], sought;
  size_t length, limit;
  size_t same;                /* where they first differ, or the first ends */
  size_t first, last, within; /* `sought` in a, taking in the terminator, and before `limit`; else -1 */
} Case;

/* Both strings start equal and b is then altered in at most one place. Only the first `letters`
   entries of kLetters are used, so 6 keeps a case to bytes. */
static void make_case(Case* c, int round, size_t letters) {
  c->length = random_below(round % 2 ? 40 : kLongest);
  for (size_t i = 0; i < c->length; ++i) c->a[i] = c->b[i] = kLetters[random_below(letters)];
  c->a[c->length] = c->b[c->length] = 0;
  /* In two rounds of three one element of b is replaced, by a terminator one time in three. The
     place may be b's own terminator, so b is only defined up to index length and need not end
     there. */
  if (round % 3) c->b[random_below(c->length + 1)] = random_below(3) ? kLetters[random_below(letters)] : 0;
  c->sought = random_below(8) ? kLetters[random_below(letters)] : 0;
  /* The limit runs from 0 to length + 1, so it can cut the string short or just take in the
     terminator. */
  c->limit = random_below(c->length + 2);
  for (c->same = 0; c->a[c->same] == c->b[c->same] && c->a[c->same];) ++c->same;
  c->first = c->last = c->within = -1;
  for (size_t i = 0; i <= c->length; ++i) {
    if (c->a[i] != c->sought) continue;
    if (c->first == (size_t)-1) c->first = i;
    if (i < c->limit && c->within == (size_t)-1) c->within = i;
    c->last = i;
  }
}

/* The bytes on either side of [start, end) still hold their mark. */
enum { kMark = 0x5A, kMargin = 24 };
/* Both pointers are taken as bytes, so the margin is 24 bytes for wide text too. `end` is the
   first byte after the written range. */
static int unspoilt(const void* start, const void* end) {
  for (int i = 1; i <= kMargin; ++i)
    if (((const char*)start)[-i] != kMark || ((const char*)end)[i - 1] != kMark) return 0;
  return 1;
}

/* Turns an index into the pointer a search should return, with -1 as NULL. The width is 1 for
   bytes and 2 for wide characters. */
static const void* found(const void* text, size_t at, size_t width) {
  return at == (size_t)-1 ? NULL : (const char*)text + at * width;
}

/* A piece of the second string, which the first then holds more often than not; gives where it first does. */
static size_t make_pattern(const Case* c, unsigned pattern[8]) {
  /* A start at the very end gives an empty pattern. Otherwise it has at most six characters, and
     it stops before b's index length, since b may have no terminator there. */
  size_t from = random_below(c->length + 1), length = 0, span = 1 + random_below(6);
  while (length < span && from + length < c->length) pattern[length] = c->b[from + length], ++length;
  pattern[length] = 0;
  for (size_t at = 0; at <= c->length; ++at) {
    size_t i = 0;
    while (pattern[i] && c->a[at + i] == pattern[i]) ++i;
    if (!pattern[i]) return at;
    /* The mismatch lies at the end of a, so what is left is shorter than the pattern, and later
       starts leave even less. */
    if (at + i >= c->length) break;
  }
  return -1;
}

TEST(each_function_agrees_with_a_loop_over_characters) {
  static Case c;
  /* The fullest use of out is margin 24, offset 31, prefix 19, text 999, terminator 1 and margin
     24, which is 1098 bytes. */
  static char first[kLongest + 64], second[kLongest + 64], out[kLongest + 128];
  for (int round = 0; round < 6000; ++round) {
    make_case(&c, round, 6);
    char *a = first + random_below(32), *b = second + random_below(32),
         *to = out + kMargin + random_below(32);
    for (size_t i = 0; i <= c.length; ++i) a[i] = c.a[i], b[i] = c.b[i];
    /* strcmp must give this exact difference of unsigned bytes, whereas strncmp must give only its
       sign, and 0 when the strings first differ at or after the limit. */
    int difference = (unsigned char)a[c.same] - (unsigned char)b[c.same];
    int bounded = c.same < c.limit ? sign(difference) : 0;
    size_t equal = 0;
    while (equal < c.limit && a[equal] == b[equal]) ++equal;
    /* The checks are joined with & rather than &&, so one that fails does not keep the others from
       running. */
    int held = CHECK_EQ(strlen(a), c.length) & CHECK(strchr(a, c.sought) == found(a, c.first, 1)) &
               CHECK(strrchr(a, c.sought) == found(a, c.last, 1)) &
               CHECK(memchr(a, c.sought, c.limit) == found(a, c.within, 1)) &
               CHECK_EQ(strcmp(a, b), difference) & CHECK_EQ(strncmp(a, b, c.limit), bounded) &
               CHECK_EQ(memcmp(a, b, c.limit),
                        equal < c.limit ? sign((unsigned char)a[equal] - (unsigned char)b[equal]) : 0);

    unsigned units[8];
    char pattern[8];
    size_t place = make_pattern(&c, units);
    /* The condition looks at the unit copied last, so the terminator is copied too and the loop
       then ends. */
    for (size_t i = 0; i == 0 || units[i - 1]; ++i) pattern[i] = units[i];
    held &= CHECK(strstr(a, pattern) == (*pattern ? found(a, place, 1) : a));

    /* Sets of up to 40 bytes, in and out of order, with repeats, and with runs of neighbouring values. */
    char set[41];
    size_t members = random_below(41), in_set = 0, out_of_set = 0;
    for (size_t i = 0; i < members; ++i) {
      /* A letter is moved by -2 to 2 and wraps as a byte: 1 - 2 gives 0xFF. A zero would end the
         set early, so it is replaced by 2. */
      unsigned char member = kLetters[random_below(6)] + random_below(5) - 2;
      set[i] = member ? member : 2;
    }
    set[members] = 0;
    while (a[in_set] && memchr(set, a[in_set], members)) ++in_set;
    while (a[out_of_set] && !memchr(set, a[out_of_set], members)) ++out_of_set;
    held &= CHECK_EQ(strspn(a, set), in_set) & CHECK_EQ(strcspn(a, set), out_of_set) &
            CHECK(strpbrk(a, set) == (a[out_of_set] ? a + out_of_set : NULL));

    /* `padded` may be shorter than the text or up to 19 longer, which covers both the cut copy
       without a terminator and the filling with zeros. */
    size_t prefix = random_below(20), padded = random_below(c.length + 20);
    memset(out, kMark, sizeof out);
    held &= CHECK(strcpy(to, a) == to && !memcmp(to, a, c.length + 1) && unspoilt(to, to + c.length + 1));
    memset(out, kMark, sizeof out), memset(to, 'p', prefix), to[prefix] = 0;
    held &= CHECK(strcat(to, a) == to && strlen(to) == prefix + c.length &&
                  !memcmp(to + prefix, a, c.length) && unspoilt(to, to + prefix + c.length + 1));
    memset(out, kMark, sizeof out);
    held &= CHECK(strncpy(to, a, padded) == to && unspoilt(to, to + padded));
    for (size_t i = 0; i < padded; ++i) held &= CHECK_EQ(to[i], i < c.length ? a[i] : 0);
    /* One bad round is enough; going on could repeat the same failure thousands of times. */
    if (!held) return;
  }
}

TEST(each_wide_function_agrees_with_a_loop_over_characters) {
  static Case c;
  static wchar_t first[kLongest + 64], second[kLongest + 64], out[kLongest + 128];
  for (int round = 0; round < 6000; ++round) {
    make_case(&c, round, COUNT_OF(kLetters));
    wchar_t *a = first + random_below(16), *b = second + random_below(16),
            *to = out + kMargin + random_below(16);
    for (size_t i = 0; i <= c.length; ++i) a[i] = c.a[i], b[i] = c.b[i];
    wchar_t sought = c.sought;
    int difference = a[c.same] - b[c.same];
    int held = CHECK_EQ(wcslen(a), c.length) & CHECK(wcschr(a, sought) == found(a, c.first, 2)) &
               CHECK(wcsrchr(a, sought) == found(a, c.last, 2)) &
               CHECK(wmemchr(a, sought, c.limit) == found(a, c.within, 2)) &
               CHECK_EQ(wcscmp(a, b), difference) &
               CHECK_EQ(wcsncmp(a, b, c.limit), c.same < c.limit ? sign(difference) : 0);
    unsigned units[8];
    wchar_t pattern[8];
    size_t place = make_pattern(&c, units);
    for (size_t i = 0; i == 0 || units[i - 1]; ++i) pattern[i] = units[i];
    held &= CHECK(wcsstr(a, pattern) == (*pattern ? found(a, place, 2) : a));
    memset(out, kMark, sizeof out);
    held &= CHECK(wcscpy(to, a) == to && !wmemcmp(to, a, c.length + 1) && unspoilt(to, to + c.length + 1));
    memset(out, kMark, sizeof out);
    held &= CHECK(wmemset(to, sought, c.limit) == to && unspoilt(to, to + c.limit));
    for (size_t i = 0; i < c.limit; ++i) held &= CHECK_EQ(to[i], sought);
    if (!held) return;
  }
}

TEST(wide_strings_that_end_at_a_protected_page) {
  enum { kUnits = 3000 };
  wchar_t *a_end = (wchar_t*)before_protected_page(2 * kUnits) + kUnits,
          *b_end = (wchar_t*)before_protected_page(2 * kUnits) + kUnits;
  for (size_t n = 0; n < kUnits - 16; n = next_length(n)) {
    for (size_t shift = 0; shift < 9; ++shift) {
      wchar_t *a = a_end - n - 1, *b = b_end - n - 1 - shift;
      /* The values repeat every seven places, so the last 0x100 is at (n - 1) / 7 * 7; for n = 10
         that is index 7. */
      for (size_t i = 0; i < n; ++i) a[i] = b[i] = 0x100 + i % 7;
      a[n] = b[n] = 0;
      int held = CHECK(wcslen(a) == n && wcschr(a, 0) == a + n &&
                       wcsrchr(a, 0x100) == (n ? a + (n - 1) / 7 * 7 : NULL));
      held &= CHECK(!wcschr(a, 'x') && !wmemchr(a, 'x', n + 1) && !wcscmp(a, b) && !wcscmp(b, a) &&
                    !wcsncmp(a, b, -1));
      if (!held) return;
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

/* The first place of `pattern` in `text`, a character at a time. */
static size_t first_place(const wchar_t* text, size_t n, const wchar_t* pattern, size_t m) {
  for (size_t at = 0; at + m <= n; ++at)
    if (!wmemcmp(text + at, pattern, m)) return at;
  return -1;
}

/* Patterns that make trying each candidate in turn cost the text's length times the pattern's; the search
 * must not, and must still find the first place. Pieces of a text over two letters, some of them altered, are
 * found in it, once that text has been long enough for the candidates to cost more than it. */
TEST(searching_stays_linear_in_the_text) {
  enum { kText = 1 << 20, kPattern = kText / 2 };
  char* text = malloc(kText + 1);
  char* pattern = malloc(kPattern + 2);
  /* In a text of 'a' alone each candidate matches half a million characters before the final 'b'
     fails. With a 'b' as the last character the match is at the last possible start; with one in
     front of the pattern too, there is none. */
  memset(text, 'a', kText), text[kText] = 0;
  memset(pattern, 'a', kPattern), strcpy(pattern + kPattern, "b");
  CHECK(!strstr(text, pattern));
  text[kText - 1] = 'b';
  CHECK(strstr(text, pattern) == text + kText - kPattern - 1);
  pattern[0] = 'b';
  CHECK(!strstr(text, pattern));

  enum { kLength = 6000 };
  static wchar_t wide[kLength + 1], piece[400];
  static char bytes[kLength + 1], byte_piece[400];
  for (int round = 0; round < 60; ++round) {
    wchar_t letters[2] = {round % 3 ? 'a' : 0x8061, 'b'};
    size_t n = kLength - random_below(100), period = 1 + random_below(round % 2 ? 3 : 40);
    /* Each multiple of the period holds the first letter and the other places are 'b' one time in
       eight. A period of 1 therefore gives a text of one letter. */
    for (size_t i = 0; i < n; ++i) wide[i] = letters[i % period ? random_below(8) == 0 : 0];
    wide[n] = 0;
    size_t m = 2 + random_below(300), from = random_below(n - m);
    wmemcpy(piece, wide + from, m), piece[m] = 0;
    /* The xor turns 'a' into 'b' and back, so the piece still looks like the text but may occur
       elsewhere or nowhere. The 'c' below occurs nowhere in the text. */
    if (round % 4 == 0) piece[random_below(m)] ^= 3;
    if (round % 4 == 1) piece[m - 1] = 'c';
    size_t at = first_place(wide, n, piece, m);
    int held = CHECK(wcsstr(wide, piece) == found(wide, at, 2));
    /* Narrowing turns 0x8061 into 'a', which leaves `at` right only for unaltered pieces. An
       altered one may hold a wide 'a' that is not in the wide text but would match the narrowed
       one. */
    if (letters[0] == 'a' || round % 4 > 1) {
      for (size_t i = 0; i <= n; ++i) bytes[i] = (char)wide[i];
      for (size_t i = 0; i <= m; ++i) byte_piece[i] = (char)piece[i];
      held &= CHECK(strstr(bytes, byte_piece) == found(bytes, at, 1));
    }
    if (!held) break;
  }
}

TEST(extensions) {
  char text[8] = "aBc-d";
  CHECK_STR(strrev(text), "d-cBa");
  CHECK_STR(strupr(text), "D-CBA");
  CHECK_STR(strlwr(strnset(text, 'X', 2)), "xxcba");
  CHECK_STR(strdup(strset(text, '.')), ".....");
  /* The text held five dots, so a result that ends after "2143" shows that the fifth byte was
     written as well, as zero. */
  _swab("12345", text, 5);
  CHECK_STR(text, "2143");
  CHECK(memcmp(strncpy(text, "ab", 6), "ab\0\0\0\0", 6) == 0);
  CHECK(!stricmp("Tree", "tREE") && stricmp("a", "C") == -2 && stricmp("ab", "A") == 'b' &&
        !strnicmp("abX", "ABy", 2));
  /* '_' lies between the capitals and the small letters, so its order shows that letters are
     folded to small ones. memicmp goes on past the zero bytes. */
  CHECK(strcmpi("_", "A") == '_' - 'a' && memicmp("a\0B", "A\0c", 3) == -1);
}

TEST(wide_strings) {
  wchar_t text[12], *position;
  CHECK(!wcscmp(wcsncat(wcscat(wcscpy(text, L"\x141 a"), L" b"), L"cde", 1), L"\x141 a bc") &&
        wcslen(text) == 6);
  CHECK(wcscmp(L"\xFFFF", L"\1") == 0xFFFE && wcsncmp(L"ab", L"az", 2) == -1 &&
        wmemcmp(L"\0a", L"\0d", 2) == -3);
  CHECK(wcsrchr(text, ' ') == text + 3 && wcschr(text, 0) == text + 6 && wcsstr(text, L"a b") == text + 2);
  /* 0x241 and 'A' share their low byte with the 0x141 in the text, and 0x100 shares its own with
     the terminator, so a comparison of low bytes would fail here. */
  CHECK(!wcspbrk(text, L"A\x241") && wcsspn(text, L"\x141 ") == 2 && wcscspn(text, L"\x100") == 6 &&
        !wcsnicmp(L"aB", L"Ab!", 2));
  CHECK(wcstok(text, L" ", &position) == text && wcstok(NULL, L" ", &position) == text + 2);
  /* wcstok has put terminators at 1 and 3, so the text begins with 0x141, 0, 'a'. The overlapping
     move shifts these three up by one. */
  CHECK(!wmemcmp(wmemmove(text + 1, text, 3) - 1, L"\x141\x141\0a", 4) && wmemchr(text, 'a', 4) == text + 3);
}

static size_t checked_length;
/* Returning target + 1 makes the hook visible: a function that uses its answer returns text + 1
   instead of text. */
static void* check_range(void* target, size_t length) { return checked_length = length, (char*)target + 1; }

TEST(writers_consult_the_debug_hook) {
  /* Short and long, for the vector forms take only the long ones. */
  static const char kLong[] = "a string that is longer than a vector or two of the processor";
  char text[80];
  _debug_mem_ptr = check_range;
  int whole = strcpy(text, "abc") == text + 1 && checked_length == (size_t)-1 &&
              strcat(text, kLong) == text + 1 && checked_length == (size_t)-1 &&
              strcpy(text, kLong) == text + 1 && checked_length == (size_t)-1;
  int counted = strnset(text, 'x', 6) == text + 1 && checked_length == 6 && strncpy(text, "", 5) &&
                checked_length == 5 && memset(text, 0, 70) == text + 1 && checked_length == 70;
  /* memcpy and memmove return their plain target and leave the length at the 70 from memset, so
     they have not called the hook. */
  int silent = memcpy(text, "ab", 2) == text && memcpy(text, kLong, 40) == text &&
               memmove(text + 1, text, 40) == text + 1 && checked_length == 70;
  /* The hook is taken out before CHECK, so that nothing after this point has its pointers moved. */
  _debug_mem_ptr = NULL;
  CHECK(whole && counted && silent);
}

TEST(bit_scans_and_tables) {
  for (int bit = 0; bit <= 64; ++bit) {
    /* A shift by 64 is undefined in C, so that case picks 0 outright, for which the counts must be
       64. */
    unsigned long long above = bit < 64 ? ~0ULL << bit : 0, below = bit < 64 ? ~0ULL >> bit : 0;
    /* The value goes in as two halves, the low one first. For bit 40 the low half is 0 and the
       high one 0xFFFFFF00. */
    CHECK(_p5cnttz8(above, above >> 32) == bit && _p6cnttz8(above, above >> 32) == bit);
    CHECK(_p5cntlz8(below, below >> 32) == bit && _p6cntlz8(below, below >> 32) == bit);
  }
  /* The unsigned table gives 8 for 128. The signed one reads 255 as -1 and gives 0, and 128 as
     -128 and gives 7. The masks are 0xFF shifted left by such a count: 1 gives 0xFE. */
  CHECK(_unsignedBitsShift.of[128] == 8 && _signedBitsShift.of[255] == 0 && _signedBitsShift.of[128] == 7);
  CHECK(_unsignedBitMask.of[1] == 0xFE && _unsignedBitMask.of[200] == 0 && _signedBitMask.of[191] == 0x80);
}
