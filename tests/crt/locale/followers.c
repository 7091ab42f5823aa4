/* The functions of other areas follow their category of the locale, and no other. */
#include <locale.h>
#include <monetary.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "check.h"

TEST(numbers_and_money) {
  char text[40];
  setlocale(LC_NUMERIC, "xx_SB");
  sprintf(text, "%.2f", 1234.5);
  /* The locale groups by thousands with ".", but plain %f does not ask for grouping. */
  CHECK_STR(text, "1234,50");
  CHECK(strtod("1,5", NULL) == 1.5 && strtod("1.5", NULL) == 1);

  /* The fourth field is the monetary category. Numbers stay with C, so strtod takes the point
     again while strfmon uses the comma. */
  setlocale(LC_ALL, "C,C,C,xx_SB,C,C,C,C");
  CHECK(strtod("1.5", NULL) == 1.5);
  strfmon(text, sizeof text, "%n", -1234.5);
  CHECK_STR(text, "-1.234,50 kr");
}

TEST(wide_streams) {
  setlocale(LC_ALL, "C,xx_DB,C,C,C,C,C,C");
  FILE* file = fopen("text", "w");
  CHECK(fputws(L"a\x8260", file) >= 0 && fclose(file) == 0);
  CHECK_STR(read_file("text", NULL), "a\x82\x60");

  static const struct {
    const char* locale;
    wint_t second;
  } readers[] = {{"xx_DB", 0x8260}, {"xx_SB", 0x82}};
  for (size_t i = 0; i < COUNT_OF(readers); ++i) {
    /* The category must be set before the file is opened: xx_DB joins 0x82 and 0x60 into one
       character, xx_SB returns 0x82 alone. */
    setlocale(LC_CTYPE, readers[i].locale);
    file = fopen("text", "r");
    CHECK(fgetwc(file) == 'a' && fgetwc(file) == readers[i].second);
    fclose(file);
  }
}
