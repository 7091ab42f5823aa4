// The C locale's record and the categories that are mostly data. Each init method finds its object through
// the record, because a record can mix the objects of several locales.
#include "locale/c_locale.h"

#include <langinfo.h>

#include "time/methods.h"

static_assert(offsetof(LocaleRecord, conventions) == 0xE8 && offsetof(LocaleRecord, syntax) == 0x10C);
static_assert(offsetof(CharmapObject, init) == 0x48 && offsetof(CharmapObject, codeset_ids) == 0x60);
static_assert(offsetof(CtypeObject, byte_classes) == 0x38 && offsetof(CtypeObject, byte_lower) == 0x64);
static_assert(offsetof(CollateObject, characters) == 0x48 && offsetof(CollateObject, charmap) == 0x68);
static_assert(sizeof(CollateCharacter) == 12 && sizeof(CollateElement) == 16 && sizeof(CharacterClass) == 16);
static_assert(offsetof(MonetaryObject, int_frac_digits) == 0x34 &&
              offsetof(MonetaryObject, mon_right_paren) == 0x48);
static_assert(offsetof(TimeObject, am_string) == 0xCC && offsetof(TimeObject, conventions) == 0xE8);
static_assert(offsetof(SyntaxObject, grave_accent) == 0x48 && offsetof(TodObject, universal_name) == 0x44);

namespace {

constexpr unsigned char kNotAvailable = 0xFF;

char* text(const char* constant) { return const_cast<char*>(constant); }

template <size_t N>
constexpr void copy_names(const char** to, const char* const (&names)[N]) {
  for (const char* name : names) *to++ = name;
}

LocaleRecord* init_record(LocaleRecord* record) {
  LocaleInit* categories[] = {record->charmap->init,  record->collate->init, record->ctype->init,
                              record->monetary->init, record->numeric->init, record->resp->init,
                              record->time->init,     record->syntax->init,  record->tod->init};
  for (LocaleInit* init : categories)
    if (init) init(record);
  return record;
}

LocaleRecord* init_numeric(LocaleRecord* record) {
  const NumericObject& numeric = *record->numeric;
  lconv& to = *record->conventions;
  record->items[RADIXCHAR] = to.decimal_point = text(numeric.decimal_point);
  record->items[THOUSEP] = to.thousands_sep = text(numeric.thousands_sep);
  to.grouping = text(numeric.grouping);
  return record;
}

LocaleRecord* init_monetary(LocaleRecord* record) {
  const MonetaryObject& monetary = *record->monetary;
  lconv& to = *record->conventions;
  to.int_curr_symbol = text(monetary.int_curr_symbol);
  record->items[CRNCYSTR] = to.currency_symbol = text(monetary.currency_symbol);
  to.mon_decimal_point = text(monetary.mon_decimal_point);
  to.mon_thousands_sep = text(monetary.mon_thousands_sep);
  to.mon_grouping = text(monetary.mon_grouping);
  to.positive_sign = text(monetary.positive_sign);
  to.negative_sign = text(monetary.negative_sign);
  to.int_frac_digits = monetary.int_frac_digits;
  to.frac_digits = monetary.frac_digits;
  to.p_cs_precedes = monetary.p_cs_precedes;
  to.p_sep_by_space = monetary.p_sep_by_space;
  to.n_cs_precedes = monetary.n_cs_precedes;
  to.n_sep_by_space = monetary.n_sep_by_space;
  to.p_sign_posn = monetary.p_sign_posn;
  to.n_sign_posn = monetary.n_sign_posn;
  to.mon_left_paren = text(monetary.mon_left_paren);
  to.mon_right_paren = text(monetary.mon_right_paren);
  to.mon_debit_sign = text(monetary.mon_debit_sign);
  to.mon_credit_sign = text(monetary.mon_credit_sign);
  return record;
}

LocaleRecord* init_resp(LocaleRecord* record) {
  record->items[YESEXPR] = record->resp->yes_expression;
  record->items[NOEXPR] = record->resp->no_expression;
  return record;
}

LocaleRecord* init_time(LocaleRecord* record) {
  const TimeObject& time = *record->time;
  const char** items = record->items;
  items[D_T_FMT] = time.date_time_format;
  items[D_FMT] = time.date_format;
  items[T_FMT] = time.time_format;
  items[T_FMT_AMPM] = time.time_format_ampm;
  items[AM_STR] = time.am_string;
  items[PM_STR] = time.pm_string;
  copy_names(&items[ABDAY_1], time.abbrev_day_names);
  copy_names(&items[DAY_1], time.day_names);
  copy_names(&items[ABMON_1], time.abbrev_month_names);
  copy_names(&items[MON_1], time.month_names);
  return record;
}

char* record_item(const LocaleRecord* record, int item) {
  return unsigned(item) < LOCALE_ITEMS ? text(record->items[item]) : nullptr;
}

int match_response(const RespObject*, const char* response) {
  if (*response == 'y' || *response == 'Y') return 1;
  return *response == 'n' || *response == 'N' ? 0 : -1;
}

constexpr dtconv conventions_of(const TimeObject& time) {
  dtconv result = {.date_time_format = time.date_time_format,
                   .date_format = time.date_format,
                   .time_format = time.time_format,
                   .am_string = time.am_string,
                   .pm_string = time.pm_string,
                   .time_format_ampm = time.time_format_ampm};
  copy_names(result.abbrev_month_names, time.abbrev_month_names);
  copy_names(result.month_names, time.month_names);
  copy_names(result.abbrev_day_names, time.abbrev_day_names);
  copy_names(result.day_names, time.day_names);
  return result;
}

lconv c_conventions;
extern dtconv c_time_conventions;

}  // namespace

LocaleRecord* copy_nothing(LocaleRecord* record) { return record; }

// Start-up runs the init method, which fills in the items and the lconv.
constinit LocaleRecord c_locale = {
    .header = LOADABLE_OBJECT_HEADER(OBJECT_LOCALE),
    .nl_langinfo = record_item,
    .localeconv = [](const LocaleRecord* record) { return record->conventions; },
    .init = init_record,
    .items = {""},
    .conventions = &c_conventions,
    .charmap = &c_charmap,
    .collate = &c_collate,
    .ctype = &c_ctype,
    .monetary = &c_monetary,
    .numeric = &c_numeric,
    .resp = &c_resp,
    .time = &c_time,
    .tod = &c_tod,
    .syntax = &c_syntax,
};

constexpr NumericObject c_numeric = {
    LOADABLE_OBJECT_HEADER(OBJECT_NUMERIC), init_numeric, nullptr, ".", "", ""};

constexpr MonetaryObject c_monetary = {
    .header = LOADABLE_OBJECT_HEADER(OBJECT_MONETARY),
    .strfmon = __C_strfmon,
    .init = init_monetary,
    .int_curr_symbol = "",
    .currency_symbol = "",
    .mon_decimal_point = "",
    .mon_thousands_sep = "",
    .mon_grouping = "",
    .positive_sign = "",
    .negative_sign = "",
    .int_frac_digits = kNotAvailable,
    .frac_digits = kNotAvailable,
    .p_cs_precedes = kNotAvailable,
    .p_sep_by_space = kNotAvailable,
    .n_cs_precedes = kNotAvailable,
    .n_sep_by_space = kNotAvailable,
    .p_sign_posn = kNotAvailable,
    .n_sign_posn = kNotAvailable,
    .mon_debit_sign = "",
    .mon_credit_sign = "",
    .mon_left_paren = "",
    .mon_right_paren = "",
};

constexpr TimeObject c_time = {
    .header = LOADABLE_OBJECT_HEADER(OBJECT_TIME),
    .strftime = __C_strftime,
    .strptime = __C_strptime,
    .wcsftime = __C_wcsftime,
    .init = init_time,
    .localdtconv = [](const TimeObject* time) { return time->conventions; },
    .date_format = "%m/%d/%y",
    .time_format = "%H:%M:%S",
    .date_time_format = "%a %b %d %H:%M:%S %Y",
    .time_format_ampm = "%I:%M:%S %p",
    .abbrev_day_names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    .day_names = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    .abbrev_month_names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
                           "Dec"},
    .month_names = {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                    "October", "November", "December"},
    .am_string = "AM",
    .pm_string = "PM",
    .era = "",
    .era_year_format = "",
    .era_date_format = "",
    .conventions = &c_time_conventions,
};

namespace {
constinit dtconv c_time_conventions = conventions_of(c_time);
}

constexpr RespObject c_resp = {LOADABLE_OBJECT_HEADER(OBJECT_RESP),
                               match_response,
                               init_resp,
                               nullptr,
                               "[yY][[:alpha:]]*",
                               "[nN][[:alpha:]]*"};

constexpr SyntaxObject c_syntax = {LOADABLE_OBJECT_HEADER(OBJECT_SYNTAX),
                                   copy_nothing,
                                   nullptr,
                                   kCCodeset,
                                   "\\",
                                   "}",
                                   "{",
                                   "]",
                                   "[",
                                   "^",
                                   "~",
                                   "!",
                                   "#",
                                   "|",
                                   "$",
                                   "@",
                                   "`"};

constexpr TodObject c_tod = {
    .header = LOADABLE_OBJECT_HEADER(OBJECT_TOD),
    .init = copy_nothing,
    .standard_name = "   ",
    .daylight_name = "   ",
    .universal_name = "UTC",
};
