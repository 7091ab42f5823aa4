#include <limits.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>

#include "check.h"

struct Format {
  int year;
  const char *format, *text;
};

/* Saturday 3 February, 04:05:06, in 2001 unless the case says otherwise. */
static const struct tm sample = {6, 5, 4, 3, 1, 101, 6, 33, 0};

static void check_formats(const char* locale, const struct Format* cases, size_t count) {
  CHECK(setlocale(LC_ALL, locale));
  for (size_t i = 0; i < count; ++i) {
    struct tm time = sample;
    if (cases[i].year) time.tm_year = cases[i].year - 1900;
    char text[300];
    CHECK_EQ(strftime(text, sizeof text, cases[i].format, &time), strlen(cases[i].text));
    CHECK_STR(text, cases[i].text);
  }
}

/* `fields` is what the record, at first all zero, then holds; null for a failure. */
struct Parse {
  const char *text, *format, *fields, *rest;
};

static void check_parses(const char* locale, const struct Parse* cases, size_t count) {
  CHECK(setlocale(LC_ALL, locale));
  for (size_t i = 0; i < count; ++i) {
    struct tm time = {0};
    const char* rest = strptime(cases[i].text, cases[i].format, &time);
    char fields[60];
    strftime(fields, sizeof fields, time.tm_isdst ? "%Y-%m-%d %T %j %w dst" : "%Y-%m-%d %T %j %w", &time);
    int right = cases[i].fields
                    ? rest && strstr(fields, cases[i].fields) && !strcmp(rest, cases[i].rest ?: "")
                    : !rest;
    if (!CHECK(right)) CHECK_STR(fields, cases[i].text);
  }
}

TEST(formats_of_the_c_locale) {
  static const struct Format cases[] = {
      {0, "%c", "Sat Feb 03 04:05:06 2001"},
      {0, "%Ec|%Ex|%EX|%EC|%Ey|%EY", "Sat Feb 03 04:05:06 2001|02/03/01|04:05:06|20|01|2001"},
      {0, "%Od%Oe%OH%OV%Oy", "03 3040501"},
      {0, "%q %Eq %Oj %ED %E%% %O", "%q %Eq %Oj %ED %E% %O"},
      {0, "[%Z]%n%", "[   ]\n%"},
      {1899, "%C %y", "18 99"},
      {12345, "%Y", "2345"},
  };
  check_formats("C", cases, COUNT_OF(cases));
}

/* A field plus its base may lie beyond an int; the digits are those of the true value. */
TEST(fields_near_the_limits_of_an_int) {
  static const struct {
    int year, month, yday;
    const char* text;
  } cases[] = {
      {INT_MAX, INT_MAX, INT_MAX, "5547 55 47 48 648"},
      {INT_MAX - 1899, 7, 40, "3648 36 48 08 041"},
      {INT_MIN, INT_MIN, INT_MIN, "8252 83 52 53 353"},
  };
  CHECK(setlocale(LC_ALL, "C"));
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    struct tm time = sample;
    time.tm_year = cases[i].year;
    time.tm_mon = cases[i].month;
    time.tm_yday = cases[i].yday;
    char text[40];
    CHECK_EQ(strftime(text, sizeof text, "%Y %C %y %m %j", &time), 17);
    CHECK_STR(text, cases[i].text);
  }
}

TEST(text_that_does_not_fit_is_cut_and_gives_0) {
  char* text = before_protected_page(19);
  CHECK_EQ(strftime(text, 19, "%Y-%m-%d %T", &sample), 0);
  CHECK_STR(text, "2001-02-03 04:05:0");
  CHECK_EQ(strftime(text + 19, 0, "%Y", &sample), 0);

  wchar_t* wide = before_protected_page(5 * sizeof(wchar_t));
  CHECK(wcsftime(wide, 5, L"%Y", &sample) == 4 && !wcscmp(wide, L"2001"));
  CHECK(_wcsftime_xpg(wide, 5, "%b", &sample) == 3 && !wcscmp(wide, L"Feb"));
  CHECK(wcsftime(wide, 5, L"%A", &sample) == 0 && !wcscmp(wide, L"Satu"));
  CHECK_FAILS(wcsftime(wide, UINT_MAX / MB_CUR_MAX + 1 ?: UINT_MAX, L"%Y", &sample), 0, ERT_NOMEM);
}

TEST(double_byte_characters_stay_whole) {
  CHECK(setlocale(LC_ALL, "xx_DB"));
  char text[4];
  CHECK(strftime(text, sizeof text, "%d\x82\x60", &sample) == 0 && !strcmp(text, "03"));
  wchar_t wide[4];
  CHECK(wcsftime(wide, 4, L"\x8260%w\x8261", &sample) == 3 && !wcscmp(wide,
                                                                      L"\x8260"
                                                                      L"6\x8261"));
}

TEST(eras_and_alternative_digits) {
  static const struct Format formats[] = {
      {0, "%A %x %r", "zaterdag 03-02-2001 04.05 vm"},
      {2005, "%EC %Ey|%EY|%Ec", "Nieuw 5|Nieuw-5|03 februari Nieuw-5 04.05.06"},
      {1960, "%EY", "Oud-11"},
      /* The new era has no end, but begins only in March. */
      {2000, "%EC %Ey", "Oud 51"},
      {1949, "%EC %Ey", "%EC %Ey"},
      {1907, "%Od|%Oe|%OH|%Om|%Ou|%Oy", "nuldrie| drie|vier|twee|zes|zeven"},
      {1977, "%Oy", "77"},
  };
  check_formats("xx_SB", formats, COUNT_OF(formats));
  /* An era without an end holds the years that lie beyond an int with their base, and a month beyond an int
     lies after its start. */
  static const struct {
    int year, month;
    const char* text;
  } limits[] = {
      {INT_MAX, 5, "Nieuw 2147483548"}, {INT_MAX - 1899, 5, "Nieuw 2147481649"}, {105, INT_MAX, "Nieuw 6"}};
  for (size_t i = 0; i < COUNT_OF(limits); ++i) {
    struct tm time = sample;
    time.tm_year = limits[i].year;
    time.tm_mon = limits[i].month;
    char text[40];
    CHECK(strftime(text, sizeof text, "%EC %Ey", &time) && !strcmp(text, limits[i].text));
  }
  static const struct Parse parses[] = {
      {"3 FEBRUARI 11 van oud", "%Ex", "1960-02-03 00:00:00 034"},
      {"Nieuw 6", "%EY", "2005-"},
      {"Oud 52", "%EC %Ey", NULL},
      /* An era year too large to read is refused, not cut to the largest one read. */
      {"99999999 Nieuw", "%Ey %EC", "1998-"},
      {"Nieuw 100000000", "%EC %Ey", NULL},
      {"2147483648 Nieuw", "%Ey %EC", NULL},
      {"Nooit", "%EC", NULL},
      {"zeven:59 tien nul", "%OH:%OM %Od %Ou", "-10 07:59:00 001 0"},
      {"nul", "%Om", NULL},
      {"mzt", "%Z", "dst"},
      {"UTC", "%Z", NULL},
  };
  check_parses("xx_SB", parses, COUNT_OF(parses));
}

TEST(formats_that_name_themselves_and_odd_eras) {
  static const struct Format formats[] = {
      {0, "%X|%c|%r", "04:05|[0404:05:05]|04"},
      {2020, "%EY", "Late 1"},
      {1905, "%EY", "6 Before"},
      {2001, "%EY", "2001"},
  };
  check_formats("odd", formats, COUNT_OF(formats));
  static const struct Parse parses[] = {{"4:5 7", "%X %r", "07:05:00"}, {"Late 2", "%EY", "2020-"}};
  check_parses("odd", parses, COUNT_OF(parses));
}

TEST(parsing) {
  static const struct Parse cases[] = {
      {"  12:30 PM", "%I:%M %p", "12:30:00"},
      {"12:30 am", "%I:%M %p", "00:30:00"},
      {"PM 3", "%p %I", "15:00:00"},
      {"AM 12", "%p %I", "00:00:00"},
      {"AM 12", "%p %H", NULL},
      {"13 AM", "%H %p", NULL},
      {"Febr", "%b", "-02-", "r"},
      {"march 3 2020", "%B %d %Y", "2020-03-03 00:00:00 063"},
      {"Sat Feb 03 04:05:61 2001!", "%c", "2001-02-03 04:05:61 034 6", "!"},
      {"thursday366 53", "%a%j%U", "366 4"},
      {"68", "%y", "2068-"},
      {"69", "%Ey", "1969-"},
      {"20", "%C", "2000-"},
      {"05 20", "%y %C", "2005-"},
      {"19 05", "%C %y", "1905-"},
      {"0000000000007", "%Ou", "001 0"},
      {"4294967297", "%d", NULL},
      {"20200101", "%Y%m%d", NULL},
      {" \n \t%x", "%n%t%%", "1900-", "x"},
      {"1 2", "%d%n%m", NULL},
      {"1", "%d %m", NULL},
      {"1", "%V", NULL},
      {"%", "%", NULL},
      {"x", "%E", NULL},
      {"", " ", "1900-"},
  };
  check_parses("C", cases, COUNT_OF(cases));
}

static char* random_text(char* end, const char* const* pieces, unsigned count) {
  *--end = 0;
  for (int n = random_below(8); n > 0; --n) {
    const char* piece = pieces[random_below(count)];
    end -= strlen(piece);
    memcpy(end, piece, strlen(piece));
    if (*piece == '?') *end = 'A' + random_below('z' - 'A' + 1);
  }
  return end;
}

TEST(wild_formats_inputs_and_records_do_no_harm) {
  static const char* const locales[] = {"C", "xx_SB", "xx_DB", "odd"};
  static const char* const in_formats[] = {"%", "%", "%E", "%O", "?", "?", "?", "%EY", "%EC", " ", "\x82"};
  static const char* const in_inputs[] = {"1",    "12",  "99999999999", " ",    "Nieuw",
                                          "Late", "een", "PM",          "\x82", "?"};
  static const int extremes[] = {INT_MIN, -100, -1, 0, 7, 12, 120, INT_MAX};
  char *format_end = before_protected_page(100) + 100, *input_end = before_protected_page(100) + 100;
  char* output_end = before_protected_page(64) + 64;
  for (int round = 0; round < 40000; ++round) {
    if (round % 10000 == 0) CHECK(setlocale(LC_ALL, locales[round / 10000]));
    const char* format = random_text(format_end, in_formats, COUNT_OF(in_formats));
    const char* input = random_text(input_end, in_inputs, COUNT_OF(in_inputs));
    int fields[9];
    for (int i = 0; i < 9; ++i) fields[i] = extremes[random_below(COUNT_OF(extremes))];
    struct tm time;
    memcpy(&time, fields, sizeof time);
    size_t size = 1 + random_below(64), length = strftime(output_end - size, size, format, &time);
    CHECK(length == 0 || length == strlen(output_end - size));
    const char* rest = strptime(input, format, &time);
    CHECK(!rest || (rest >= input && rest < input_end));
  }
}
