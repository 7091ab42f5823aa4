/* The objects of locales and of code-set converters. Modules are built apart, so every offset is fixed. */
#ifndef __QEL_LOCALE_OBJECTS_H
#define __QEL_LOCALE_OBJECTS_H

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

_QEL_BEGIN

enum { LOADABLE_MAGIC = 0x4C43, LOADABLE_VERSION = 0x00040000 };

enum {
  OBJECT_LOCALE = 2,
  OBJECT_CHARMAP = 3,
  OBJECT_CTYPE = 4,
  OBJECT_COLLATE = 5,
  OBJECT_NUMERIC = 6,
  OBJECT_MONETARY = 7,
  OBJECT_TIME = 8,
  OBJECT_RESP = 9,
  OBJECT_SYNTAX = 10,
  OBJECT_TOD = 11,
  OBJECT_CONVERTER = 10
};

typedef struct LoadableObjectHeader {
  unsigned short type, magic;
  unsigned version, size;
} LoadableObjectHeader;

/* An initialiser for the header of an object of the given type. */
#define LOADABLE_OBJECT_HEADER(type) \
  { type, LOADABLE_MAGIC, LOADABLE_VERSION, 0 }

typedef struct LocaleRecord LocaleRecord;
typedef struct CharmapObject CharmapObject;
typedef struct CtypeObject CtypeObject;
typedef struct CollateObject CollateObject;
typedef struct NumericObject NumericObject;
typedef struct MonetaryObject MonetaryObject;
typedef struct TimeObject TimeObject;
typedef struct RespObject RespObject;
typedef struct SyntaxObject SyntaxObject;
typedef struct TodObject TodObject;

struct tm;
struct _Regex;
struct _RegexMatch;

/* Copies a category's data into the record that points at it, and gives that record. Every other method
 * receives its own object first; an `int*` among its arguments is the address of errno. */
typedef LocaleRecord* LocaleInit(LocaleRecord*);

enum { LOCALE_ITEMS = 51 };

struct LocaleRecord {
  LoadableObjectHeader header;
  char* (*nl_langinfo)(const LocaleRecord*, int);
  struct lconv* (*localeconv)(const LocaleRecord*);
  LocaleInit* init;
  void* reserved;
  const char* items[LOCALE_ITEMS];
  struct lconv* conventions;
  const CharmapObject* charmap;
  const CollateObject* collate;
  const CtypeObject* ctype;
  const MonetaryObject* monetary;
  const NumericObject* numeric;
  const RespObject* resp;
  const TimeObject* time;
  const TodObject* tod;
  const SyntaxObject* syntax;
};

struct CharmapObject {
  LoadableObjectHeader header;
  int (*mbtowc)(const CharmapObject*, wchar_t*, const char*, size_t);
  size_t (*mbstowcs)(const CharmapObject*, wchar_t*, const char*, size_t);
  int (*wctomb)(const CharmapObject*, char*, wchar_t);
  size_t (*wcstombs)(const CharmapObject*, char*, const wchar_t*, size_t);
  int (*mblen)(const CharmapObject*, const char*, size_t);
  int (*wcswidth)(const CharmapObject*, const wchar_t*, size_t, int*);
  int (*wcwidth)(const CharmapObject*, wchar_t);
  int (*_csid)(const CharmapObject*, const char*);
  int (*_wcsid)(const CharmapObject*, wchar_t);
  int (*mbsinit)(const CharmapObject*, const mbstate_t*);
  size_t (*mbrlen)(const CharmapObject*, int*, const char*, size_t, mbstate_t*);
  size_t (*mbrtowc)(const CharmapObject*, int*, wchar_t*, const char*, size_t, mbstate_t*);
  size_t (*wcrtomb)(const CharmapObject*, int*, char*, wchar_t, mbstate_t*);
  size_t (*mbsrtowcs)(const CharmapObject*, int*, wchar_t*, const char**, size_t, mbstate_t*);
  size_t (*wcsrtombs)(const CharmapObject*, int*, char*, const wchar_t**, size_t, mbstate_t*);
  LocaleInit* init;
  void* reserved;
  const char* codeset;
  int max_bytes, min_bytes;
  int unused;
  const unsigned char* codeset_ids; /* by wide character, or null */
};

typedef struct CharacterClass {
  const char* name;
  wctype_t mask;
  const wchar_t* members; /* ended by a 0; the character 0, when it is a member, comes last */
  unsigned member_count;
} CharacterClass;

typedef struct CharacterTransform {
  const char* name;
  wctrans_t method;
} CharacterTransform;

/* Above 255 a character is looked up in two steps: an index gives the page of its high byte (0: none),
 * and the entry is at page * 256 + low byte. The single-byte tables are valid from index -1. */
struct CtypeObject {
  LoadableObjectHeader header;
  wctrans_t towupper, towlower;
  wctype_t (*wctype)(const CtypeObject*, const char*);
  int (*iswctype)(const CtypeObject*, wint_t, wctype_t);
  LocaleInit* init;
  void* reserved;
  wchar_t min_wide, max_wide;
  const unsigned char *upper_index, *lower_index;
  const wchar_t *upper_pages, *lower_pages;
  const unsigned short* byte_classes;
  const unsigned short* high_classes; /* bits 16-31 of the masks, from index 0 */
  const unsigned short* class_pages;
  const unsigned char* class_index;
  unsigned char class_count;
  const CharacterClass* classes;
  unsigned char transform_count;
  const CharacterTransform* transforms;
  wctrans_t (*wctrans)(const CtypeObject*, const char*);
  wint_t (*towctrans)(const CtypeObject*, wint_t, wctrans_t);
  const short *byte_upper, *byte_lower;
};

/* weight_count + 1 values: held in place when there are two. */
typedef union CollateWeights {
  unsigned short pair[2];
  const unsigned short* vector;
} CollateWeights;

typedef struct CollateElement {
  const char* text; /* in a character's list, only what follows that character; null ends the list */
  CollateWeights weights;
  unsigned short value, first_order, order_count, unused;
} CollateElement;

typedef struct CollateCharacter {
  CollateWeights weights;
  const CollateElement* elements; /* the multi-character elements that begin with this character */
  unsigned short first_order, order_count;
} CollateCharacter;

struct CollateObject {
  LoadableObjectHeader header;
  int (*strcoll)(const CollateObject*, const char*, const char*, int*);
  size_t (*strxfrm)(const CollateObject*, char*, const char*, size_t, int*);
  int (*wcscoll)(const CollateObject*, const wchar_t*, const wchar_t*, int*);
  size_t (*wcsxfrm)(const CollateObject*, wchar_t*, const wchar_t*, size_t, int*);
  void* empty;
  int (*regcomp)(const CollateObject*, struct _Regex*, const char*, int);
  size_t (*regerror)(const CollateObject*, int, const struct _Regex*, char*, size_t);
  int (*regexec)(const CollateObject*, const struct _Regex*, const char*, size_t, struct _RegexMatch*, int);
  void (*regfree)(const CollateObject*, struct _Regex*);
  LocaleInit* init;
  void* reserved;
  unsigned char weight_count;
  int unused;
  unsigned short min_character, max_character, min_weight, max_weight;
  const CollateCharacter* characters;
  void* unused_tables[2];
  short element_count;
  const CollateElement* elements;
  const unsigned short* orders;
  short order_count;
  const unsigned short* weight_lists; /* what a weight with bit 15 set refers to: a length, then weights */
  const CharmapObject* charmap;
};

struct NumericObject {
  LoadableObjectHeader header;
  LocaleInit* init;
  void* reserved;
  const char *decimal_point, *thousands_sep, *grouping;
};

struct MonetaryObject {
  LoadableObjectHeader header;
  int (*strfmon)(const MonetaryObject*, char*, size_t, const char*, __qel_va_list);
  LocaleInit* init;
  void* reserved;
  const char *int_curr_symbol, *currency_symbol, *mon_decimal_point, *mon_thousands_sep, *mon_grouping;
  const char *positive_sign, *negative_sign;
  unsigned char int_frac_digits, frac_digits; /* 0xFF: not available */
  unsigned char p_cs_precedes, p_sep_by_space, n_cs_precedes, n_sep_by_space, p_sign_posn, n_sign_posn;
  const char *mon_debit_sign, *mon_credit_sign, *mon_left_paren, *mon_right_paren;
};

struct TimeObject {
  LoadableObjectHeader header;
  size_t (*strftime)(const TimeObject*, const TodObject*, char*, size_t, const char*, const struct tm*);
  char* (*strptime)(const TimeObject*, const char*, const char*, struct tm*);
  size_t (*wcsftime)(const TimeObject*, const TodObject*, wchar_t*, size_t, const wchar_t*, const struct tm*);
  LocaleInit* init;
  void* reserved;
  struct dtconv* (*localdtconv)(const TimeObject*);
  const char *date_format, *time_format, *date_time_format, *time_format_ampm;
  const char *abbrev_day_names[7], *day_names[7], *abbrev_month_names[12], *month_names[12];
  const char *am_string, *pm_string;
  const char *era, *era_year_format, *era_date_format;
  const char* const* alt_digits;
  int alt_digit_count;
  struct dtconv* conventions;
};

struct RespObject {
  LoadableObjectHeader header;
  int (*rpmatch)(const RespObject*, const char*);
  LocaleInit* init;
  void* reserved;
  const char *yes_expression, *no_expression;
};

struct SyntaxObject {
  LoadableObjectHeader header;
  LocaleInit* init;
  void* reserved;
  const char* codeset;
  const char *backslash, *right_brace, *left_brace, *right_bracket, *left_bracket, *circumflex, *tilde;
  const char *exclamation_mark, *number_sign, *vertical_line, *dollar_sign, *commercial_at, *grave_accent;
};

struct TodObject {
  LoadableObjectHeader header;
  LocaleInit* init;
  void* reserved;
  int minutes_west;
  const char* standard_name;
  const char* daylight_name;  /* null: no daylight time */
  int start_month, end_month; /* 1 to 12 */
  int start_week, end_week;   /* -4 to 4; 0 makes the day a day of the month */
  int start_day, end_day;
  int start_time, end_time; /* seconds */
  int shift;                /* seconds */
  const char* universal_name;
};

/* ---- Locale modules ---- */

typedef struct LocaleServiceTable {
  void* (*malloc)(size_t);
  void (*free)(void*);
  char* (*_fcvt)(double, int, int*, int*);
  int (*atoi)(const char*);
  struct _CrtGlobalData* anchor;
} LocaleServiceTable;

/* Variables of a module. While some category uses the module, every switch stores the current values. */
typedef struct LocaleClientTable {
  const LocaleRecord** record;
  const CtypeObject** ctype;
  const CharmapObject** charmap;
  const CollateObject** collate;
  const MonetaryObject** monetary;
  const NumericObject** numeric;
  const TimeObject** time;
  const RespObject** resp;
  const SyntaxObject** syntax;
  const TodObject** tod;
  const unsigned short** byte_classes;
  const unsigned char **upper_index, **lower_index;
  const wchar_t **upper_pages, **lower_pages;
  const unsigned char** class_index;
  const unsigned short **high_classes, **class_pages;
  const short **byte_upper, **byte_lower;
  int* max_bytes;
} LocaleClientTable;

/* The entry that a locale module exports as "instantiate". It gives a record whose items and lconv are
 * filled in. The last argument is the C locale, whose objects and methods the module may reuse. */
typedef const LocaleRecord* LocaleInstantiate(const LocaleServiceTable*, LocaleClientTable**,
                                              const LocaleRecord*);

/* ---- Converter modules ---- */

enum { CONVERTER_TAKES_MODIFIER = 1 }; /* a bit of the version */

/* A module has one of these, its core. A descriptor is a copy of the core, followed by the converter's state.
 */
typedef struct ConverterObject ConverterObject;
struct ConverterObject {
  LoadableObjectHeader header;
  /* Takes the core, the target and the source. Gives a descriptor, or null or -1. */
  ConverterObject* (*open)(ConverterObject*, const char*, const char*);
  /* As iconv and iconv_close. */
  size_t (*convert)(ConverterObject*, char**, size_t*, char**, size_t*);
  int (*close)(ConverterObject*);
  int error; /* the errno value of a failure */
};

/* The entry that a converter module exports as "instantiate". It gives the core, or else a factory, which is
 * told the path that the module was loaded by and gives the core. */
typedef void* ConverterInstantiate(void);
typedef ConverterObject* ConverterFactory(const char*);

/* The wide-character tables of the current CtypeObject; <ctype.h> has the single-byte ones. */
extern const unsigned char *_ctype_upperidx, *_ctype_loweridx, *_ctype_ctypeidx;
extern const wchar_t *_ctype_upper, *_ctype_lower;
extern const unsigned short *_ctype_cmask, *_ctype_mask;

_QEL_END

#endif
