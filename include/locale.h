/* Locales. */
#ifndef _QEL_LOCALE_H
#define _QEL_LOCALE_H

#include <qel/base.h>
#define __qel_need_NULL
#include <stddef.h>

/* Selects parts of a locale and describes its conventions. A program passes one of these
   categories to setlocale(), then reads number and money formats through localeconv(). LC_ALL is
   -1, outside the range 0 to 7 of the single categories, so it cannot serve as an array index. */
#define LC_ALL (-1)
#define LC_COLLATE 0
#define LC_CTYPE 1
#define LC_NUMERIC 2
#define LC_MONETARY 3
#define LC_TIME 4
#define LC_TOD 5
#define LC_MESSAGES 6
#define LC_SYNTAX 7

_QEL_BEGIN

struct lconv {
  char *decimal_point, *thousands_sep, *grouping;
  char *int_curr_symbol, *currency_symbol, *mon_decimal_point, *mon_thousands_sep, *mon_grouping;
  char *positive_sign, *negative_sign;
  /* Here and in the next line CHAR_MAX means that the locale gives no value, so test for it before
     using one as a count. */
  char int_frac_digits, frac_digits;
  char p_cs_precedes, p_sep_by_space, n_cs_precedes, n_sep_by_space, p_sign_posn, n_sign_posn;
  char *mon_left_paren, *mon_right_paren, *mon_debit_sign, *mon_credit_sign;
};

char* setlocale(int __category, const char* __locale);
struct lconv* localeconv(void);

#ifdef _QEL_EXTENSIONS
struct dtconv {
  /* Indexes start at 0, so the last month is at 11 and the last day at 6. */
  const char *abbrev_month_names[12], *month_names[12], *abbrev_day_names[7], *day_names[7];
  const char *date_time_format, *date_format, *time_format, *am_string, *pm_string, *time_format_ampm;
};

/* How the code set writes the characters that vary between code sets. */
struct SyntaxRecord {
  const char* codeset;
  char backslash, right_bracket, left_bracket, right_brace, left_brace, circumflex, tilde;
  char exclamation_mark, number_sign, vertical_line, dollar_sign, commercial_at, grave_accent;
};

struct dtconv* localdtconv(void);
struct SyntaxRecord* getsyntx(void);
#endif

_QEL_END

#endif
