/*
 * Pins what the C library reports when no locale has been set here. One test compares looked-up
 * items and convention structures with fixed values; the other walks the character table and
 * checks case conversion against it.
 */
#include <ctype.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include "check.h"

TEST(items_and_conventions) {
  static const struct {
    int item;
    const char* text;
  } items[] = {{-1, NULL},          {0, ""},          {CODESET, "Ovrin-850"},
               {D_FMT, "%m/%d/%y"}, {PM_STR, "PM"},   {ABDAY_7, "Sat"},
               {DAY_1, "Sunday"},   {ABMON_1, "Jan"}, {MON_12, "December"},
               {RADIXCHAR, "."},    {CRNCYSTR, ""},   {NOEXPR, "[nN][[:alpha:]]*"},
               {51, NULL}};
  for (size_t i = 0; i < COUNT_OF(items); ++i) CHECK_STR(nl_langinfo(items[i].item), items[i].text);
  CHECK_STR(localeconv()->decimal_point, ".");
  CHECK(localeconv()->n_sign_posn == 0xFF && !*localeconv()->mon_credit_sign);
  CHECK_STR(localdtconv()->day_names[6], "Saturday");
  CHECK(getsyntx()->right_bracket == ']' && MB_CUR_MAX == 2);
  CHECK(_rpmatch("Yes") == 1 && _rpmatch("n") == 0 && _rpmatch("") == -1);
}

TEST(character_tables) {
  static const int last_and_mask[][2] = {{-1, 0},      {8, 0x20},   {9, 0x1028},  {13, 0x28},   {31, 0x20},
                                         {32, 0x140C}, {47, 0x610}, {57, 0xE03},  {64, 0x610},  {70, 0xF81},
                                         {90, 0xF80},  {96, 0x610}, {102, 0xF41}, {122, 0xF40}, {126, 0x610},
                                         {127, 0x20},  {255, 0}};
  /* Each row holds the last character of a run and the mask the run shares. The row advances after
     that character: 31 ends one run, so 32 is checked against the next row. Parenthesized names
     call the functions, not macros. */
  for (int c = -1, row = 0; c < 256; row += c++ == last_and_mask[row][0]) {
    CHECK_EQ(_ctype[c], last_and_mask[row][1]);
    CHECK(toupper(c) == (islower(c) ? c - 32 : c) && (tolower)(c) == ((isupper)(c) ? c + 32 : c));
  }
}
