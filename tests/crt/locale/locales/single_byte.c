/* A single-byte locale with data of its own in every category.
 *
 * It adds the letters 0xE4 and 0xC4 (a with dots) and the class "vowel". In its order 0xE4 follows "a" and is
 * equivalent to it, and the element "ch" follows "c".
 */
#include "module.h"

/* The class bit lies above the low 16, so it is kept in a table of high halves, where it becomes
   1. */
enum { kSmallDotted = 0xE4, kCapitalDotted = 0xC4, kVowel = 0x10000, kCh = 256, kValues = 257 };

static void make_ctype(void) {
  /* The extra element in front serves index -1, which is EOF. That is why the copies start one
     before the C tables, entries are set at 1 + the character, and the pointers handed out are one
     past the start. */
  static unsigned short classes[257], high_classes[256];
  static short upper[257], lower[257];
  /* Room for the twelve classes of the C locale and "vowel". */
  static CharacterClass named[13];
  memcpy(classes, ctype.byte_classes - 1, sizeof classes);
  memcpy(upper, ctype.byte_upper - 1, sizeof upper);
  memcpy(lower, ctype.byte_lower - 1, sizeof lower);
  memcpy(named, ctype.classes, ctype.class_count * sizeof *named);
  classes[1 + kSmallDotted] = classes[1 + 'z'];
  classes[1 + kCapitalDotted] = classes[1 + 'Z'];
  upper[1 + kSmallDotted] = kCapitalDotted;
  lower[1 + kCapitalDotted] = kSmallDotted;
  for (const char* vowel = "aeiou"; *vowel; ++vowel) high_classes[(int)*vowel] = kVowel >> 16;
  /* The new entry goes after the copied ones, and raising the count in the same step makes it
     visible. */
  named[ctype.class_count++] = (CharacterClass){"vowel", kVowel, L"aeiou", 5};
  ctype.classes = named;
  ctype.byte_classes = classes + 1;
  ctype.high_classes = high_classes;
  ctype.byte_upper = upper + 1;
  ctype.byte_lower = lower + 1;
}

static void make_collate(void) {
  static unsigned short orders[kValues];
  static CollateCharacter characters[256];
  static CollateElement after_c[2], whole;
  int count = 0;
  /* Lists the values in collating order. The letter 0xE4 is left out at its own place and put
     after 'a', which gives a at 97, 0xE4 at 98, b at 99, c at 100, ch at 101 and d at 102. From
     0xE5 on, characters stand one place after their value, ending with 0xFF at 256. */
  for (int c = 0; c < 256; ++c) {
    if (c != kSmallDotted) orders[count++] = c;
    if (c == 'a') orders[count++] = kSmallDotted;
    if (c == 'c') orders[count++] = kCh;
  }
  for (int place = 0; place < kValues; ++place) {
    /* For 0xE4 this is the place of 'a' just before it, 97 instead of 98. The two then tie on the
       first weight and differ only on the second. */
    int value = orders[place], first = place - (value == kSmallDotted);
    CollateWeights weights = {{first, place}};
    /* The multi-character element has no entry among the 256 characters and is described on its
       own. For the characters, the last field counts the equivalents: 2 for both 'a' and 0xE4,
       whose first place holds 'a', and 1 for the others. */
    if (value == kCh)
      whole = (CollateElement){"ch", weights, kCh, place, 1};
    else
      characters[value] = (CollateCharacter){weights, NULL, first, orders[first] == 'a' ? 2 : 1};
  }
  /* A reader that has taken 'c' needs just the rest of the element, so this copy holds "h" instead
     of "ch". The second entry stays zero and ends the list. */
  after_c[0] = whole;
  after_c[0].text = "h";
  characters['c'].elements = after_c;
  collate.weight_count = 1;
  collate.max_weight = kValues - 1;
  collate.characters = characters;
  collate.element_count = 1;
  collate.elements = &whole;
  collate.orders = orders;
  collate.order_count = kValues;
}

static void make_numbers(void) {
  static NumericObject numeric;
  static MonetaryObject monetary;
  /* The copy must be made before the record is pointed at it, so that what is not set below keeps
     its value from the C locale. */
  numeric = *record.numeric;
  numeric.decimal_point = ",";
  numeric.thousands_sep = ".";
  numeric.grouping = "\3";
  record.numeric = &numeric;

  monetary = *record.monetary;
  monetary.int_curr_symbol = "XKR ";
  monetary.currency_symbol = "kr";
  monetary.mon_decimal_point = ",";
  monetary.mon_thousands_sep = ".";
  monetary.mon_grouping = "\3";
  monetary.negative_sign = "-";
  monetary.int_frac_digits = monetary.frac_digits = 2;
  /* With 0 here the symbol follows the amount, the next line puts a space between them, and sign
     position 1 puts the sign in front: -1234.5 becomes "-1.234,50 kr". */
  monetary.p_cs_precedes = monetary.n_cs_precedes = 0;
  monetary.p_sep_by_space = monetary.n_sep_by_space = 1;
  monetary.p_sign_posn = monetary.n_sign_posn = 1;
  monetary.mon_debit_sign = "DB";
  monetary.mon_credit_sign = "CR";
  monetary.mon_left_paren = "<";
  monetary.mon_right_paren = ">";
  record.monetary = &monetary;
}

static void make_time(void) {
  /* These names must be static, because the time object keeps a pointer to them after this
     function returns. */
  static struct dtconv names = {
      {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
      {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober",
       "november", "december"},
      {"zo", "ma", "di", "wo", "do", "vr", "za"},
      {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"},
      "%A %d %B %Y %H.%M.%S",
      "%d-%m-%Y",
      "%H.%M.%S",
      "vm",
      "nm",
      "%I.%M %p"};
  static const char* const digits[] = {"nul", "een",   "twee", "drie",  "vier", "vijf",
                                       "zes", "zeven", "acht", "negen", "tien"};
  static TimeObject time;
  static TodObject tod;
  time = *record.time;
  memcpy(time.abbrev_month_names, names.abbrev_month_names, sizeof names.abbrev_month_names);
  memcpy(time.month_names, names.month_names, sizeof names.month_names);
  memcpy(time.abbrev_day_names, names.abbrev_day_names, sizeof names.abbrev_day_names);
  memcpy(time.day_names, names.day_names, sizeof names.day_names);
  time.date_time_format = names.date_time_format;
  time.date_format = names.date_format;
  time.time_format = names.time_format;
  time.time_format_ampm = names.time_format_ampm;
  time.am_string = names.am_string;
  time.pm_string = names.pm_string;
  /* The two eras meet without a gap, the old one ending on 29 February 2000 and the new one
     starting the next day without an end. Years count from 1 at the start, so 1999 is year 50 of
     "Oud". */
  time.era = "+:1:2000/03/01:+*:Nieuw:%EC %Ey;+:1:1950/01/01:2000/02/29:Oud:%Ey van %EC";
  time.era_year_format = "%EC-%Ey";
  time.era_date_format = "%d %B %EY";
  time.alt_digits = digits;
  /* Eleven words, for 0 up to 10. */
  time.alt_digit_count = sizeof digits / sizeof *digits;
  time.conventions = &names;
  record.time = &time;

  /* An hour east, with daylight time from the last Sunday of March to that of October. */
  tod = (TodObject){record.tod->header,
                    record.tod->init,
                    NULL,
                    -60,
                    "MET",
                    "MZT",
                    3,
                    10,
                    -1,
                    -1,
                    0,
                    0,
                    7200,
                    10800,
                    3600,
                    "UTC"};
  /* The zone is given in minutes west, so an hour east is -60. A week of -1 means the last and day
     0 is Sunday; the changes come at 7200 and 10800 seconds, 2 and 3 o'clock, and move the clock
     by 3600. The old object supplied the header and init above, so it is replaced only now. */
  record.tod = &tod;
}

/* Compares first characters only, which is enough for "j.*" and "n.*": "ja" gives 1, "nee" gives
   0, and an empty or other answer gives -1. */
static int match_response(const RespObject* self, const char* response) {
  return *response == self->yes_expression[0] ? 1 : *response == self->no_expression[0] ? 0 : -1;
}

static void customise(void) {
  static RespObject resp;
  static SyntaxObject syntax;
  charmap.codeset = "Ovrin-819";
  charmap.max_bytes = 1;
  make_ctype();
  make_collate();
  make_numbers();
  make_time();

  resp = *record.resp;
  resp.rpmatch = match_response;
  resp.yes_expression = "j.*";
  resp.no_expression = "n.*";
  record.resp = &resp;

  syntax = *record.syntax;
  /* The code set must have been named above before it is shared here. */
  syntax.codeset = charmap.codeset;
  syntax.left_brace = "\xE6";
  syntax.right_bracket = "\xC5";
  record.syntax = &syntax;
}
