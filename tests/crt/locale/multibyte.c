/* The C locale under code page 932, whose lead bytes are 0x81-0x9F and 0xE0-0xFC. */
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

#define INVALID ((size_t)-1)

TEST(single_characters) {
  static const struct {
    wchar_t wide;
    /* The length is -1 for what is no character. The width is listed apart because wcwidth gives
       one even for 0x8100, whose trail byte is 0, and for the lone lead byte 0x85. */
    int length, width;
  } cases[] = {{'A', 1, 1},     {0xA0, 1, 1},     {0x8140, 2, 2}, {0xFCFC, 2, 2},
               {0x8100, -1, 2}, {0x4142, -1, -1}, {0x85, -1, 1}};
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    wchar_t wide = cases[i].wide, back = 0;
    int length = cases[i].length;
    char text[3] = "";
    /* Both functions reject the same characters, but only wcrtomb reports it in errno. */
    CHECK_FAILS(wctomb(text, wide), length, 0);
    CHECK_FAILS(wcrtomb(text, wide, NULL), (size_t)length, length < 0 ? EILSEQ : 0);
    CHECK(wcwidth(wide) == cases[i].width && wcswidth(&wide, 1) == length && _wcsid(wide) == -(length < 0));
    CHECK(wctob(wide) == (length == 1 ? wide : -1) && btowc(wide) == wctob(wide));
    if (length < 0) continue;
    /* With one byte less than the character needs, mblen must fail; for a single byte that is a
       limit of 0. */
    CHECK(mbtowc(&back, text, 2) == length && back == wide && mblen(text, length - 1) == -1 &&
          _csid(text) == 0);
  }
  /* The limit of 2 takes in the terminator, which is no trail byte, so a lead byte alone is
     invalid. */
  CHECK(mbtowc(NULL, "\x81", 2) == -1 && _csid("\x81") == -1 && mblen("", 1) == 0 && mblen(NULL, 0) == 0);
}

TEST(a_pair_in_two_calls) {
  mbstate_t state = {0};
  wchar_t wide[3] = {0};
  const char* rest =
      "\x41"
      "B";
  CHECK(mbrtowc(wide, "\x81", 1, &state) == (size_t)-2 && !mbsinit(&state));
  /* A limit of 0 is an error while a character is pending, but the lead byte is kept, since the
     next call still completes it. */
  CHECK_FAILS(mbrtowc(wide, "\x40", 0, &state), INVALID, EILSEQ);
  CHECK(mbrtowc(wide, "\x40", 1, &state) == 2 && *wide == 0x8140 && mbsinit(&state));
  /* The string conversion takes over the pending 0x82, joins it with 0x41 and goes on to "B",
     which makes two characters. */
  CHECK(mbrlen("\x82", 1, &state) == (size_t)-2 && mbsrtowcs(wide, &rest, 3, &state) == 2 && !rest);
  CHECK(!wcscmp(wide,
                L"\x8241"
                L"B") &&
        mbsinit(&state));
  /* Each function has a state of its own. */
  CHECK(mbrlen("\x81", 1, NULL) == (size_t)-2 && mbrtowc(NULL, "A", 1, NULL) == 1 &&
        mbrlen("A", 1, NULL) == 2);
  CHECK_FAILS(mbrtowc(wide, "\x81", 2, &state), INVALID, EILSEQ);
}

TEST(strings) {
  static const wchar_t wide[] = {'A', 0x8140, 'B', 0};
  static const char narrow[] =
      "A\x81\x40"
      "B";
  /* Indexed by the room given. With 2 bytes only "A" is stored, because a pair is never split; 4
     bytes hold the text and the fifth the terminator. */
  static const size_t bytes_in[] = {0, 1, 1, 3, 4, 4};
  for (size_t room = 0; room < COUNT_OF(bytes_in); ++room) {
    char text[] = "......";
    const wchar_t* source = wide;
    size_t stored = bytes_in[room];
    CHECK(wcsrtombs(text, &source, room, NULL) == stored && wcstombs(text, wide, room) == stored);
    CHECK(!memcmp(text, narrow, stored) && text[stored] == (room == 5 ? 0 : '.'));
    /* One less than the bytes once the pair is stored, as it took two bytes for one character:
       after 3 bytes the source has moved by 2. It becomes null when the terminator is converted. */
    CHECK(source == (room == 5 ? NULL : wide + stored - (stored > 2)));
  }
  wchar_t back[] = L".....";
  const char* source = narrow;
  CHECK(mbsrtowcs(NULL, &source, 10, NULL) == 3 && mbstowcs(NULL, narrow, 0) == 3 &&
        wcstombs(NULL, wide, 0) == 4);
  /* Without a destination the restartable functions still obey a limit other than 0, while 0
     counts the whole string. The source does not move, so it can be used again below. */
  CHECK(mbsrtowcs(NULL, &source, 2, NULL) == 2 && mbsrtowcs(NULL, &source, 0, NULL) == 3);
  const wchar_t* whole = wide;
  CHECK(wcsrtombs(NULL, &whole, 2, NULL) == 1 && wcsrtombs(NULL, &whole, 0, NULL) == 4);
  CHECK(mbsrtowcs(back, &source, 2, NULL) == 2 && source == narrow + 3 && back[2] == '.');
  /* The pair is two columns wide, so the string takes 1 + 2 + 1 = 4 and its first two characters
     3. */
  CHECK(mbstowcs(back, narrow, 4) == 3 && !wcscmp(back, wide) && wcswidth(wide, 9) == 4 &&
        wcswidth(wide, 2) == 3);
  source = "A\x81";
  CHECK_FAILS(mbstowcs(back, source, 4), INVALID, 0);
  CHECK_FAILS(mbsrtowcs(back, &source, 4, NULL), INVALID, EILSEQ);
  CHECK_FAILS(wcsrtombs(NULL, &(const wchar_t*){L"A\x4142"}, 4, NULL), INVALID, EILSEQ);
}

/* The string conversions test lead bytes their own way: they must agree with mblen on every byte. */
TEST(strings_agree_with_single_characters_on_every_byte) {
  /* Byte 0 is left out because it would end the string. */
  for (unsigned byte = 1; byte <= 0xFF; ++byte) {
    const char text[] = {(char)byte, 0x40, 0};
    int lead = mblen(text, 2) == 2;
    /* A lead byte joins with 0x40 into one character, so the count is 1; any other byte gives two
       characters. */
    wchar_t wide[3] = {0}, expected[3] = {(wchar_t)byte, 0x40, 0};
    if (lead) expected[0] = (wchar_t)(byte << 8 | 0x40), expected[1] = 0;
    CHECK(mbstowcs(wide, text, 3) == (size_t)(2 - lead) && !wcscmp(wide, expected));
    char back[4] = "...";
    CHECK(wcstombs(back, expected, sizeof back) == 2 && !strcmp(back, text));
    const wchar_t single[] = {(wchar_t)byte, 'B', 0}, *source = single;
    /* A lead byte's value standing alone as a wide character is invalid, and the source must stay
       at it. */
    CHECK_FAILS(wcsrtombs(back, &source, sizeof back, NULL), lead ? INVALID : 2, lead ? EILSEQ : 0);
    CHECK(source == (lead ? single : NULL));
  }
}

/* A pair is one character, even after a long run of single bytes: its trail byte is no letter to fold, and a
 * lead byte without its trail is compared as a byte. */
TEST(case_insensitive_comparisons_read_pairs_whole) {
  static const struct {
    const char *a, *b;
    size_t limit; /* 0 for stricmp */
    int result;
  } cases[] = {
      {"aB\x82\x60x", "Ab\x82\x60X", 0, 0},
      {"ab\x82\x41", "AB\x82\x61", 0, 0x41 - 0x61},
      {"ab\x82\x60", "AB\x82\x61", 0, -1},
      {"ab\x82\x60", "AB\x82\x61", 4, -1},
      {"ab\x82\x60", "AB\x82\x61", 3, 0},
      {"Z\x82\x60", "z\x60", 0, 0x8260 - 0x60},
      {"a\x82", "A\x82", 0, 0},
      {"\x82\x60", "\x82", 0, 0x60},
      {"\x82", "\x83", 0, -1},
      {"Q\x82", "q\x82\x60", 2, 0},
  };
  enum { kRun = 300 };
  static char a[kRun + 3], b[kRun + 3];
  /* A limit counts bytes: 4 reaches the whole pair in "ab\x82\x60" and finds 0x8260 below 0x8261,
     but 3 cuts it, leaving two equal lead bytes. The result is the difference of whole characters,
     hence 0x8260 - 0x60 when a pair meets a single byte. */
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    size_t limit = cases[i].limit;
    CHECK_EQ(limit ? strnicmp(cases[i].a, cases[i].b, limit) : stricmp(cases[i].a, cases[i].b),
             cases[i].result);
  }
  /* Capitals fall on multiples of 3 in one string and of 5 in the other, so the case differs at
     many places and the run has to be folded. The arrays are static, so a zero follows the pair. */
  for (size_t i = 0; i < kRun; ++i) a[i] = "xX"[i % 3 == 0], b[i] = "xX"[i % 5 == 0];
  memcpy(a + kRun, "\x82\x41", 2), memcpy(b + kRun, "\x82\x61", 2);
  /* The limit kRun + 1 ends between lead and trail, where the strings are still equal. */
  CHECK(stricmp(a, b) == 0x41 - 0x61 && strnicmp(a, b, kRun + 1) == 0 && strnicmp(a, b, kRun) == 0);
}

TEST(the_lead_bytes_return_with_the_c_locale) {
  /* In xx_SB a character is one byte, so 0x81 leads nothing. Going back to C must restore the
     pairs. */
  CHECK(setlocale(LC_CTYPE, "xx_SB") && mblen("\x81\x40", 2) == 1);
  CHECK(setlocale(LC_CTYPE, "C") && mblen("\x81\x40", 2) == 2);
}
