/* Classes, cases and collation. */
#include <collate.h>
#include <locale.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

#define NONE ((collel_t)-1)

/* The lookups leave the address of their result here, so each check must read it before the next
   lookup replaces it. */
static collel_t* list;

TEST(classes_and_transforms) {
  static const struct {
    const char* name;
    int (*test)(wint_t);
    int members;
  } classes[] = {{"alnum", iswalnum, 62}, {"alpha", iswalpha, 52}, {"blank", iswblank, 2},
                 {"cntrl", iswcntrl, 33}, {"digit", iswdigit, 10}, {"graph", iswgraph, 94},
                 {"lower", iswlower, 26}, {"print", iswprint, 95}, {"punct", iswpunct, 32},
                 {"space", iswspace, 6},  {"upper", iswupper, 26}, {"xdigit", iswxdigit, 22}};
  for (size_t i = 0; i < COUNT_OF(classes); ++i) {
    int count = cclass(classes[i].name, &list);
    const collel_t* member = list;
    CHECK_EQ(count, classes[i].members);
    /* Starting from WEOF relies on wint_t being signed: WEOF is then below 0 and gets tested too,
       while an unsigned one would end the loop at once. */
    for (wint_t c = WEOF; c < 0x200; ++c) {
      CHECK_EQ(iswctype(c, wctype(classes[i].name)), classes[i].test(c));
      if (c && classes[i].test(c)) CHECK_EQ(*member++, c);
    }
    /* The character 0 comes last, so that the list can also be walked to its terminator. */
    if (classes[i].test(0)) CHECK_EQ(*member++, 0);
    /* The pointer has moved once per match below 0x200, so ending at the count proves that no
       larger member is listed. For "cntrl" that is 1 to 31, 127 and then 0, which makes 33, with
       the terminator after them. */
    CHECK(member == list + count && *member == 0);
  }
  CHECK(!wctype("Alpha") && cclass("vowel", &list) == -1 && !iswctype('a', 0x10000) && !wctrans("totitle"));
  CHECK(towctrans('q', wctrans("toupper")) == 'Q' && towctrans('Q', wctrans("tolower")) == 'q');
  CHECK(towupper(0x8281) == 0x8281 && towlower(WEOF) == WEOF);
}

TEST(the_c_locale_collates_by_value) {
  char text[] = "..........", *next = "ab";
  wchar_t wide[] = L"....", *wide_next = L"\x100";
  /* The difference 0xE4 - 'b' is 130, which comes out positive only if bytes are compared as
     unsigned. */
  CHECK(strcoll("a\xE4", "ab") == 0xE4 - 'b' && wcscoll(L"a", L"a\x8000") < 0);
  /* The unused part of the room is filled with zeros: three letters and six zeros make 9, and the
     tenth byte keeps its dot. */
  CHECK(strxfrm(text, "abc", 9) == 3 && !memcmp(text, "abc\0\0\0\0\0\0.", 10) &&
        strxfrm(NULL, "abc", 0) == 3);
  CHECK(wcsxfrm(wide, L"abcdef", 3) == 6 && !wmemcmp(wide, L"ab\0.", 4));

  CHECK(maxcoll() == 255 && ismccollel(255) == 0 && ismccollel(256) == -1 && !colltostr('a'));
  CHECK(collorder(&list) == 256 && list[200] == 200);
  CHECK(collequiv('a', &list) == 1 && *list == 'a' && collequiv(256, &list) == -1);
  CHECK(collrange('a', 'c', &list) == 3 && *list == 'a' && collrange('c', 'a', &list) == 0);
  /* The end of a range is cut to the last element, so 250 to 300 gives the six from 250 to 255,
     but a start beyond it is an error. */
  CHECK(collrange(250, 300, &list) == 6 && collrange(300, 300, &list) == -1);
  CHECK(strtocoll("a") == 'a' && strtocoll("ch") == NONE && strtocoll("") == NONE);
  CHECK(getmccoll(&next) == 'a' && getmccoll(&next) == 'b' && getmccoll(&next) == 0 && getmccoll(NULL) == 0);
  CHECK_FAILS(getwmccoll(&wide_next), NONE, EILSEQ);
}

TEST(a_locale_with_elements_and_equivalents) {
  char* next = "cchc";
  wchar_t* wide = L"cchc";
  setlocale(LC_ALL, "xx_SB");
  CHECK(maxcoll() == 256 && ismccollel(256) == 1 && ismccollel(257) == -1 && !colltostr(257));
  CHECK_STR(colltostr(256), "ch");
  CHECK(strtocoll("ch") == 256 && strtocoll("cha") == NONE && strtocoll("c") == 'c');
  /* "cchc" must be read as c, ch (256) and c. The literal is split because a hexadecimal escape
     would take in the c after it. */
  for (const wchar_t* value =
           L"c\x100"
           L"c";
       *value; ++value)
    CHECK(getmccoll(&next) == *value && getwmccoll(&wide) == *value);
  CHECK(!*next && !*wide && collorder(&list) == 257);
  CHECK(collequiv(0xE4, &list) == 2 && list[0] == 'a' && list[1] == 0xE4 && collequiv(256, &list) == 1 &&
        *list == 256);
  /* Ends are matched by their first weight, which 0xE4 shares with 'a', so the range starts at 'a'
     and holds a, 0xE4, b, c and ch. */
  CHECK(collrange(0xE4, 256, &list) == 5 && *list == 'a' && collrange('a', 257, &list) == -1);
  CHECK(cclass("vowel", &list) == 5 && iswctype('e', wctype("vowel")) && !iswctype('f', wctype("vowel")));
}

TEST(a_locale_with_pages) {
  setlocale(LC_ALL, "xx_DB");
  CHECK(iswlower(0x8281) && iswctype(0x8260, wctype("upper")) && !iswalpha(0x8280) && !iswalpha(0x8381));
  /* Capital and small letters keep their distance from the start of their run: 0x8279 is 25 past
     0x8260, and 0x829A is 25 past 0x8281. */
  CHECK(towupper(0x8281) == 0x8260 && towlower(0x8279) == 0x829A && towupper(0x8381) == 0x8381);
  CHECK_EQ(strtocoll("\x82\x60"), 0x8260);
}
