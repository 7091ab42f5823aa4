/*
 * Checks strfmon first under the C locale, with buffers of exact size, and then under a test
 * locale whose monetary settings are edited in memory. The later tests get that object from
 * use_dollars, change its fields and compare the shared buffer after each call. A changed field
 * stays in force for the lines below it, so the order of the checks matters.
 */
#include <monetary.h>
#include <qel/sys.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "crt/locale/locales/seen.h"

static char text[64];

TEST(the_c_locale) {
  /* In the row of unknown conversions %% gives one percent sign, while %q, %5.2z and the lone % at
     the end are copied as they stand. */
  static const struct {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"%n", 1234.5, "1234.50"},
      {"%i", -0.5, "-0.50"},
      {"%+n", -7, "-7.00"},
      {"%(n", -7, "-7.00"},
      {"%C#3n", -7, "-  7.00"},
      {"%(Cn", 7, "7.00"},
      {"%n", -0.0, "0.00"},
      {"%n", 1e-9, "0.00"},
      {"%.3n", 0.0096, "0.010"},
      {"%#5n", 123.45, "  123.45"},
      {"%=*#5n", 123.45, "**123.45"},
      {"%12n|", 1234.5, "     1234.50|"},
      {"%-12n|", 1234.5, "1234.50     |"},
      {"%%%q%5.2z%", 0, "%%q%5.2z%"},
      {"%n", -__builtin_inf(), "-INFINITY"},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    size_t length = strlen(cases[i].text);
    /* The buffer has room for the text and its terminator and nothing more, so a longer write
       reaches the protected page. */
    char* buffer = before_protected_page(length + 1);
    CHECK_EQ(strfmon(buffer, length + 1, cases[i].format, cases[i].value), length);
    CHECK_STR(buffer, cases[i].text);
    /* One byte fewer leaves no room for the terminator, which must give -1. */
    CHECK_EQ(strfmon(buffer + 1, length, cases[i].format, cases[i].value), -1);
  }
  CHECK(strfmon(NULL, 9, "") == -1 && strfmon(text, 9, NULL) == -1);
}

/* Gives the current monetary object, which belongs to a test locale and may be changed. */
static MonetaryObject* use_dollars(void) {
  char file[4096];
  HostModule module = 0;
  void* seen = NULL;
  CHECK(setlocale(LC_MONETARY, "xx_SB"));
  sprintf(file, "%s/XX_SB.LCL", getenv("LOCPATH"));
  _SysLoadModule(file, &module);
  _SysGetProcAddr(module, "seen", &seen);
  MonetaryObject* money = (MonetaryObject*)((struct Seen*)seen)->monetary;
  money->currency_symbol = "$";
  money->mon_decimal_point = "";
  money->mon_thousands_sep = ",";
  money->int_frac_digits = 3;
  money->p_cs_precedes = money->n_cs_precedes = money->p_sign_posn = money->n_sign_posn = 1;
  money->p_sep_by_space = money->n_sep_by_space = 0;
  return money;
}

#define GIVES(expected, ...) (strfmon(text, sizeof text, __VA_ARGS__), CHECK_STR(text, expected))

TEST(groups_fill_and_flags) {
  MonetaryObject* money = use_dollars();
  double amount = 1234567.891;
  GIVES("$1,234,567.89 1,234,567.89 $1234567.89 $1,234,568", "%n %!n %^n %.0n", amount, amount, amount,
        amount);
  GIVES("XKR 1.000 -$1.00", "%i %+n", 1.0, -1.0);
  /* Eight digits with two separators take ten places. 1,234 needs five of them, so five stars go
     before it, whereas a fill of 0 keeps the separators among the zeros. */
  GIVES("$*****1,234.50 $00,001,234.50 $**123.00", "%=*#8n %=0#8n %=*#4n", 1234.5, 1234.5, 123.0);
  GIVES("$<1.00> $1.00 $1.00DB $1.00CR", "%(n %(n %Cn %Cn", -1.0, 1.0, -1.0, 1.0);
  money->n_sign_posn = 0;
  GIVES("<$1.00> -1.00", "%(n %+n", -1.0, -1.0);
  const char *right = money->mon_right_paren, *debit = money->mon_debit_sign,
             *credit = money->mon_credit_sign;
  money->mon_right_paren = money->mon_debit_sign = "";
  GIVES("$-1.00 $-1.00 $1.00CR $-1.00", "%(n %Cn %Cn %n", -1.0, -1.0, 1.0, -1.0);
  money->n_sign_posn = 5;
  money->mon_credit_sign = "";
  GIVES("$-1.00 $1.00", "%n %n", -1.0, 1.0);
  /* use_dollars does not set these three, so they are put back for the next user of the object. */
  money->mon_right_paren = right, money->mon_debit_sign = debit, money->mon_credit_sign = credit;
  /* The last group has three digits and those before it two, the 2 repeating, so 1234567 becomes
     12,34,567. */
  money->mon_grouping = "\3\2";
  GIVES("$12,34,567.89", "%n", amount);
}

TEST(places_of_sign_and_symbol) {
  /* By cs_precedes, then for the sign positions 0 to 5 with sep_by_space 1 and 2. */
  static const char* const layouts[2][6][2] = {
      {{"<7 $>", "<7 $>"},
       {"-7 $", "-7 $"},
       {"7 $-", "7$ -"},
       {"7 -$", "7- $"},
       {"7 $-", "7$ -"},
       {"7CR $", "7CR $"}},
      {{"<$ 7>", "<$7>"},
       {"-$ 7", "- $7"},
       {"$ 7-", "$7 -"},
       {"-$ 7", "- $7"},
       {"$- 7", "$ -7"},
       {"$ 7CR", "$7CR"}},
  };
  MonetaryObject* money = use_dollars();
  for (money->n_cs_precedes = 0; money->n_cs_precedes < 2; ++money->n_cs_precedes)
    for (money->n_sign_posn = 0; money->n_sign_posn < 6; ++money->n_sign_posn)
      for (money->n_sep_by_space = 1; money->n_sep_by_space < 3; ++money->n_sep_by_space)
        GIVES(layouts[money->n_cs_precedes][money->n_sign_posn][money->n_sep_by_space - 1], "%.0n", -7.0);
  /* With 0xFF, which is neither 0 nor 1, the symbol is left out altogether. */
  money->n_cs_precedes = 0xFF;
  money->n_sign_posn = 2;
  GIVES("7-", "%.0n", -7.0);
}
