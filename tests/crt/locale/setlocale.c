#include <collate.h>
#include <ctype.h>
#include <langinfo.h>
#include <locale.h>
#include <process.h>
#include <qel/sys.h>
#include <setjmp.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wctype.h>

#include "check.h"
#include "locales/seen.h"

static char* joined(const char* a, const char* b, const char* c) {
  return strcat(strcat(strcpy(malloc(strlen(a) + strlen(b) + strlen(c) + 1), a), b), c);
}

static char* repeated(char c, size_t count) { return memset(calloc(count + 1, 1), c, count); }

static struct Seen* seen_by(const char* file) {
  HostModule module = 0;
  void* seen = NULL;
  _SysLoadModule(joined(getenv("LOCPATH"), "/", file), &module);
  _SysGetProcAddr(module, "seen", &seen);
  return seen;
}

TEST(names_and_lists) {
  static const struct {
    int category;
    const char *given, *result, *all;
  } cases[] = {
      {LC_ALL, NULL, "C", "C"},
      {8, "C", NULL, "C"},
      {-2, "C", NULL, "C"},
      {LC_ALL, "C,C,C,C,C,C,C,POSIX", "C,C,C,C,C,C,C,POSIX", "C,C,C,C,C,C,C,POSIX"},
      {LC_ALL, "C,C,C,C,C,C", NULL, "C,C,C,C,C,C,C,POSIX"},
      {LC_ALL, "C,C,C,C,C,C,C", "C", "C"},
      {LC_ALL, ",POSIX,,,,,,,nowhere", "C,POSIX,C,C,C,C,C,C", "C,POSIX,C,C,C,C,C,C"},
      {LC_TIME, "a,b,c,d,xx_SB,f,g", NULL, "C,POSIX,C,C,C,C,C,C"},
      {LC_TIME, "a,b,c,d,xx_SB,f,g,h", "xx_SB", "C,POSIX,C,C,xx_SB,C,C,C"},
      {LC_ALL, "POSIX", "POSIX", "POSIX"},
      {LC_ALL, "c", NULL, "POSIX"},
      {LC_NUMERIC, "C", "C", "POSIX,POSIX,C,POSIX,POSIX,POSIX,POSIX,POSIX"},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    const char* result = setlocale(cases[i].category, cases[i].given);
    cases[i].result ? CHECK_STR(result, cases[i].result) : CHECK(!result);
    CHECK_STR(setlocale(LC_ALL, NULL), cases[i].all);
  }
  CHECK_STR(setlocale(LC_ALL, setlocale(LC_ALL, NULL)), "POSIX,POSIX,C,POSIX,POSIX,POSIX,POSIX,POSIX");
}

TEST(names_from_the_environment) {
  static const char* const unset[] = {"LANG",    "LC_ALL", "LC_COLLATE",  "LC_CTYPE",  "LC_NUMERIC",
                                      "LC_TIME", "LC_TOD", "LC_MESSAGES", "LC_SYNTAX", "LC_MONETARY"};
  for (size_t i = 0; i < COUNT_OF(unset); ++i) _putenv(unset[i]);
  CHECK_STR(setlocale(LC_ALL, ""), "C");
  _putenv("LANG=POSIX");
  _putenv("LC_TOD=xx_SB");
  _putenv("LC_CTYPE=");
  CHECK_STR(setlocale(LC_ALL, ""), "POSIX,POSIX,POSIX,POSIX,POSIX,xx_SB,POSIX,POSIX");
  _putenv("LC_ALL=xx_DB");
  CHECK_STR(setlocale(LC_TOD, ""), "xx_DB");
  CHECK_STR(setlocale(LC_ALL, ""), "xx_DB");
}

TEST(a_whole_locale_and_back) {
  CHECK_STR(setlocale(LC_ALL, "xx_SB"), "xx_SB");
  CHECK_STR(nl_langinfo(CODESET), "Ovrin-819");
  CHECK_STR(nl_langinfo(DAY_2), "maandag");
  CHECK_STR(localdtconv()->month_names[2], "maart");
  CHECK_STR(localeconv()->mon_credit_sign, "CR");
  CHECK(MB_CUR_MAX == 1 && islower(0xE4) && toupper(0xE4) == 0xC4 && maxcoll() == 256 && _rpmatch("ja") == 1);
  CHECK(_timezone == -3600 && _daylight == 1 && !strcmp(_tzname[0], "MET") && !strcmp(_tzname[1], "MZT"));
  CHECK(!memcmp(&getsyntx()->backslash, "\\\xC5[}\xE6^~!#|$@`", 13));

  CHECK_STR(setlocale(LC_ALL, "C"), "C");
  CHECK_STR(localeconv()->decimal_point, ".");
  CHECK(MB_CUR_MAX == 2 && !islower(0xE4) && maxcoll() == 255 && _rpmatch("ja") == -1 && _timezone == 0);
  CHECK_STR(getsyntx()->codeset, "Ovrin-850");
}

TEST(categories_switch_alone) {
  static const struct {
    int category, item;
    const char* value;
  } cases[] = {{LC_CTYPE, CODESET, "Ovrin-819"},
               {LC_NUMERIC, RADIXCHAR, ","},
               {LC_MONETARY, CRNCYSTR, "kr"},
               {LC_TIME, MON_3, "maart"},
               {LC_MESSAGES, YESEXPR, "j.*"}};
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    setlocale(LC_ALL, "C");
    setlocale(cases[i].category, "xx_SB");
    for (size_t j = 0; j < COUNT_OF(cases); ++j)
      CHECK_EQ(!strcmp(nl_langinfo(cases[j].item), cases[j].value), i == j);
    CHECK_EQ(*localeconv()->decimal_point == ',', cases[i].category == LC_NUMERIC);
    CHECK_STR(nl_langinfo(0), "");
  }
  setlocale(LC_COLLATE, "xx_SB");
  CHECK(MB_CUR_MAX == 1 && maxcoll() == 256 && !islower(0xE4));
}

TEST(mixed_modules_hear_of_each_switch) {
  struct Seen *single = seen_by("XX_SB.LCL"), *twin = seen_by("XX_DB.LCL");
  setlocale(LC_ALL, "C");
  single->instantiations = 1;
  CHECK(setlocale(LC_ALL, "C,xx_DB,xx_SB,C,xx_SB,C,C,C") && setlocale(LC_TOD, "xx_sb"));
  CHECK_EQ(single->instantiations, 2);
  CHECK(btowc(0x82) == WEOF && iswupper(0x8260)); /* the lead bytes follow the code set */
  CHECK_STR(twin->numeric->decimal_point, ",");
  CHECK_STR(single->charmap->codeset, "Ovrin-932");
  CHECK(single->record->tod == single->tod && single->record->ctype == single->ctype &&
        single->max_bytes == 2);
  CHECK(single->class_pages == _ctype_mask && single->upper_pages == _ctype_upper &&
        single->lower_pages == _ctype_lower && single->byte_upper == _toupptbl &&
        single->byte_lower == _tolowtbl);
  CHECK(!memcmp(single->services->anchor, "KRT3GLOB", 8));
  setlocale(LC_CTYPE, "C");
  CHECK(btowc(0x82) == 0x82 && !single->class_index);
}

TEST(a_failure_changes_nothing) {
  const char* bad[] = {"nowhere",
                       "refused",
                       "xx_DB,xx_DB,C,C,C,nowhere,C,C",
                       repeated('x', 260),
                       repeated('x', 261),
                       repeated('\\', 5000),
                       joined(repeated('x', 250), ".y@euro", "")};
  setlocale(LC_ALL, "xx_SB,xx_SB,xx_SB,C,C,C,C,C");
  const unsigned short* classes = _ctype;
  for (size_t i = 0; i < COUNT_OF(bad); ++i) {
    CHECK(!setlocale(LC_ALL, bad[i]) && !setlocale(LC_TOD, bad[i]));
    CHECK_STR(setlocale(LC_ALL, NULL), "xx_SB,xx_SB,xx_SB,C,C,C,C,C");
    CHECK(_ctype == classes && MB_CUR_MAX == 1 && btowc(0x82) == 0x82 && *nl_langinfo(RADIXCHAR) == ',');
  }
}

TEST(file_names) {
  enum { kMakeDirectory = 39, kLink = 83, kUnlink = 10 };
  static const struct {
    const char *name, *file;
  } cases[] = {
      {"en_US", "EN_US.LCL"},
      {"en_US@euro", "EN_US.LCL"},
      {"en_US", "EN_US/Ovrin-850.LCL"},
      {"en_US@Euro", "path/EN_US/euro/Ovrin-850.LCL"},
      {"en_US.iso8859-1@EURO", "path/EN_US/euro/ISO8859-1.LCL"},
      {"en_US.x@other", "EN_US/X.LCL"},
      {"path\\my", "path/MY.LCL"},
      {"path\\my.so", "path/MY.SO"},
      {"c:my", "MY.LCL"},
  };
  static const char* const folders[] = {"EN_US", "path", "path/EN_US", "path/EN_US/euro"};
  char *module = joined(getenv("LOCPATH"), "/XX_SB.LCL", ""),
       *old = joined("LOCPATH=", getenv("LOCPATH"), "");
  for (size_t i = 0; i < COUNT_OF(folders); ++i) linux_call(kMakeDirectory, (long)folders[i], 0777, 0);
  _putenv(joined("LOCPATH=", repeated('x', 5000), ";;missing;path"));
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    setlocale(LC_ALL, "C");
    CHECK(!setlocale(LC_ALL, cases[i].name));
    linux_call(kLink, (long)module, (long)cases[i].file, 0);
    CHECK_STR(setlocale(LC_ALL, cases[i].name), cases[i].name);
    linux_call(kUnlink, (long)cases[i].file, 0, 0);
  }
  _putenv(old);
}

static volatile int switching;

static void switch_ctype_back_and_forth(void* count) {
  for (size_t i = 0; i < (size_t)count; ++i) setlocale(LC_CTYPE, i % 2 ? "C" : "xx_DB");
  switching = 0;
}

/* A thread that reads the wide tables while another switches sees either locale, never the index of one and
 * the pages of the other. */
TEST(readers_during_a_switch) {
  enum { kSwitches = 20000, kCapitalA = 0x8260, kSmallA = 0x8281 };
  int wrong = 0;
  switching = 1;
  int thread = _beginthread(switch_ctype_back_and_forth, NULL, 65536, (void*)(size_t)kSwitches);
  while (switching) {
    int alpha = iswalpha(kCapitalA), upper = iswctype(kSmallA, wctype("upper"));
    wint_t capital = towupper(kSmallA), small = towlower(kCapitalA);
    wrong += (alpha && alpha != _CTYPE_ALPHA) || upper || (capital != kSmallA && capital != kCapitalA) ||
             (small != kCapitalA && small != kSmallA);
  }
  _SysWaitThread(thread);
  CHECK_EQ(wrong, 0);
  CHECK_STR(setlocale(LC_CTYPE, NULL), "C");
}

static volatile unsigned formatted;

static void format_zone_names(void* unused) {
  struct tm time = {0};
  char name[16];
  (void)unused;
  for (; switching; ++formatted) strftime(name, sizeof name, "%Z", &time);
}

/* A format that began before a switch of the time zone does not bring the old zone back after it. */
TEST(a_format_keeps_the_zone_of_a_later_switch) {
  enum { kSwitches = 2000, kLater = 4 };
  struct tm time = {0};
  char name[16];
  int restored = 0;
  switching = 1;
  int thread = _beginthread(format_zone_names, NULL, 65536, NULL);
  for (int i = 0; i < kSwitches; ++i) {
    setlocale(LC_TOD, "xx_SB");
    setlocale(LC_TOD, "C");
    for (unsigned from = formatted; formatted - from < kLater;) continue;
    strftime(name, sizeof name, "%Z", &time);
    restored += strcmp(name, "   ") != 0;
  }
  switching = 0;
  _SysWaitThread(thread);
  CHECK_EQ(restored, 0);
}

/* A module in the current directory is code that the program never asked for, unless LOCPATH names it. */
TEST(the_current_directory_only_where_locpath_names_it) {
  enum { kMakeDirectory = 39, kLink = 83 };
  static const char* const naming[] = {";", ";.", ";missing;./"};
  char *module = joined(getenv("LOCPATH"), "/XX_SB.LCL", ""),
       *old = joined("LOCPATH=", getenv("LOCPATH"), "");
  linux_call(kMakeDirectory, (long)"PLANTED", 0777, 0);
  linux_call(kLink, (long)module, (long)"PLANTED.LCL", 0);
  linux_call(kLink, (long)module, (long)"PLANTED/X.LCL", 0);
  setlocale(LC_ALL, "C");
  _putenv("LC_ALL=planted");
  CHECK(!setlocale(LC_ALL, "planted") && !setlocale(LC_ALL, "planted.x") && !setlocale(LC_ALL, ""));
  CHECK_STR(setlocale(LC_ALL, "planted\\x"), "planted\\x"); /* a path is taken as it stands */
  for (size_t i = 0; i < COUNT_OF(naming); ++i) {
    _putenv(joined(old, naming[i], ""));
    CHECK(setlocale(LC_ALL, "planted") && setlocale(LC_ALL, "planted.x") && setlocale(LC_ALL, ""));
  }
  _putenv("LC_ALL");
  _putenv(old);
  setlocale(LC_ALL, "C");
}

TEST(messages_follow_their_category) {
  _putenv("NLSPATH=./%L.msg");
  write_file("xx_SB.msg", "5001 fout\n", 10);
  setlocale(LC_ALL, "C");
  CHECK(strcmp(strerror(1), "fout"));
  setlocale(LC_MESSAGES, "xx_SB");
  CHECK_STR(strerror(1), "fout");
}

/* A module's code may leave setlocale by a jump. The locale is left as it was, and serves every thread. */
static jmp_buf left_module;
static void leave_module(int signal) { longjmp(left_module, signal); }
static void ask_for_locale(void* answer) { *(const char* volatile*)answer = setlocale(LC_ALL, NULL); }

TEST(a_jump_out_of_a_module) {
  const char* volatile answer = NULL;
  setlocale(LC_ALL, "xx_SB");
  signal(SIGUSR1, leave_module);
  if (!setjmp(left_module)) setlocale(LC_ALL, "leaving");
  _beginthread(ask_for_locale, NULL, 0, (void*)&answer);
  for (int waited = 0; !answer && waited < 5000; waited += 10) _SysSleep(10);
  if (CHECK(answer)) CHECK_STR(answer, "xx_SB");
  if (answer) CHECK(setlocale(LC_ALL, "C"));
}
