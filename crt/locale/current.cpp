// The current objects, and the exported functions that only call one of their methods.
#include "locale/current.h"

#include <ctype.h>
#include <errno.h>
#include <langinfo.h>
#include <monetary.h>
#include <regex.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "locale/c_locale.h"

constinit CurrentLocale current_locale = {&c_locale,   &c_charmap, &c_ctype, &c_collate, &c_numeric,
                                          &c_monetary, &c_time,    &c_resp,  &c_syntax,  &c_tod};
constinit SyntaxRecord current_syntax = {kCCodeset, '\\', ']', '[', '}', '{', '^',
                                         '~',       '!',  '#', '|', '$', '@', '`'};
_CrtSem __locale_sem;

const unsigned short *_ctype, *_ctype_cmask, *_ctype_mask;
const short *_toupptbl, *_tolowtbl;
const unsigned char *_ctype_upperidx, *_ctype_loweridx, *_ctype_ctypeidx;
const wchar_t *_ctype_upper, *_ctype_lower;
int _mb_cur_max = 2;

int __locale_init() {
  _SemCreate(&__locale_sem, 1);
  c_locale.init(&c_locale);
  return 0;
}

// Modules stay loaded: a thread may still be inside one of their methods.
void __locale_term() { _SemClose(&__locale_sem); }

namespace {

// The object is read once, so that a method never meets another locale's object.
template <class Object, class Method, class... Arguments>
auto call(const Object* object, Method Object::*method, Arguments... arguments) {
  return (object->*method)(object, arguments...);
}

template <class Method, class... Arguments>
auto charmap(Method CharmapObject::*method, Arguments... arguments) {
  return call(current_locale.charmap, method, arguments...);
}

template <class Method, class... Arguments>
auto ctype(Method CtypeObject::*method, Arguments... arguments) {
  return call(current_locale.ctype, method, arguments...);
}

template <class Method, class... Arguments>
auto collate(Method CollateObject::*method, Arguments... arguments) {
  return call(current_locale.collate, method, arguments...);
}

}  // namespace

extern "C" {

char* nl_langinfo(nl_item item) { return call(current_locale.record, &LocaleRecord::nl_langinfo, item); }
lconv* localeconv() { return call(current_locale.record, &LocaleRecord::localeconv); }
dtconv* localdtconv() { return call(current_locale.time, &TimeObject::localdtconv); }
int _rpmatch(const char* response) { return call(current_locale.resp, &RespObject::rpmatch, response); }
SyntaxRecord* getsyntx() { return &current_syntax; }

int strfmon(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = call(current_locale.monetary, &MonetaryObject::strfmon, buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

size_t strftime(char* buffer, size_t size, const char* format, const tm* time) {
  return call(current_locale.time, &TimeObject::strftime, current_locale.tod, buffer, size, format, time);
}
size_t wcsftime(wchar_t* buffer, size_t size, const wchar_t* format, const tm* time) {
  return call(current_locale.time, &TimeObject::wcsftime, current_locale.tod, buffer, size, format, time);
}
char* strptime(const char* text, const char* format, tm* time) {
  return call(current_locale.time, &TimeObject::strptime, text, format, time);
}

int mblen(const char* text, size_t n) { return charmap(&CharmapObject::mblen, text, n); }
int mbtowc(wchar_t* wide, const char* text, size_t n) {
  return charmap(&CharmapObject::mbtowc, wide, text, n);
}
int wctomb(char* text, wchar_t wide) { return charmap(&CharmapObject::wctomb, text, wide); }
size_t mbstowcs(wchar_t* wide, const char* text, size_t n) {
  return charmap(&CharmapObject::mbstowcs, wide, text, n);
}
size_t wcstombs(char* text, const wchar_t* wide, size_t n) {
  return charmap(&CharmapObject::wcstombs, text, wide, n);
}
int wcwidth(wchar_t wide) { return charmap(&CharmapObject::wcwidth, wide); }
int wcswidth(const wchar_t* wide, size_t n) { return charmap(&CharmapObject::wcswidth, wide, n, &errno); }
int _csid(const char* text) { return charmap(&CharmapObject::_csid, text); }
int _wcsid(wchar_t wide) { return charmap(&CharmapObject::_wcsid, wide); }
int mbsinit(const mbstate_t* state) { return charmap(&CharmapObject::mbsinit, state); }
size_t mbrlen(const char* text, size_t n, mbstate_t* state) {
  return charmap(&CharmapObject::mbrlen, &errno, text, n, state);
}
size_t mbrtowc(wchar_t* wide, const char* text, size_t n, mbstate_t* state) {
  return charmap(&CharmapObject::mbrtowc, &errno, wide, text, n, state);
}
size_t wcrtomb(char* text, wchar_t wide, mbstate_t* state) {
  return charmap(&CharmapObject::wcrtomb, &errno, text, wide, state);
}
size_t mbsrtowcs(wchar_t* wide, const char** text, size_t n, mbstate_t* state) {
  return charmap(&CharmapObject::mbsrtowcs, &errno, wide, text, n, state);
}
size_t wcsrtombs(char* text, const wchar_t** wide, size_t n, mbstate_t* state) {
  return charmap(&CharmapObject::wcsrtombs, &errno, text, wide, n, state);
}

wint_t towupper(wint_t c) { return ctype(&CtypeObject::towupper, c); }
wint_t towlower(wint_t c) { return ctype(&CtypeObject::towlower, c); }
wctype_t wctype(const char* name) { return ctype(&CtypeObject::wctype, name); }
int iswctype(wint_t c, wctype_t type) { return ctype(&CtypeObject::iswctype, c, type); }
wctrans_t wctrans(const char* name) { return ctype(&CtypeObject::wctrans, name); }
wint_t towctrans(wint_t c, wctrans_t transform) { return ctype(&CtypeObject::towctrans, c, transform); }

int strcoll(const char* a, const char* b) { return collate(&CollateObject::strcoll, a, b, &errno); }
int wcscoll(const wchar_t* a, const wchar_t* b) { return collate(&CollateObject::wcscoll, a, b, &errno); }
size_t strxfrm(char* to, const char* from, size_t n) {
  return collate(&CollateObject::strxfrm, to, from, n, &errno);
}
size_t wcsxfrm(wchar_t* to, const wchar_t* from, size_t n) {
  return collate(&CollateObject::wcsxfrm, to, from, n, &errno);
}

int regcomp(regex_t* regex, const char* pattern, int flags) {
  return collate(&CollateObject::regcomp, regex, pattern, flags);
}
int regexec(const regex_t* regex, const char* subject, size_t count, regmatch_t* matches, int flags) {
  return collate(&CollateObject::regexec, regex, subject, count, matches, flags);
}
size_t regerror(int code, const regex_t* regex, char* buffer, size_t size) {
  return collate(&CollateObject::regerror, code, regex, buffer, size);
}
void regfree(regex_t* regex) { collate(&CollateObject::regfree, regex); }

}  // extern "C"
