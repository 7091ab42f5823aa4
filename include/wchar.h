/* Wide characters, which have 16 bits. */
#ifndef _QEL_WCHAR_H
#define _QEL_WCHAR_H

#include <qel/base.h>
#define __qel_need_size_t
#define __qel_need_wchar_t
#define __qel_need_NULL
#include <stddef.h>
/* X/Open's <wchar.h> has the classes and cases of wide characters too; ISO C keeps them to <wctype.h>. */
#ifdef _QEL_EXTENSIONS
#include <wctype.h>
#endif

/* Declares the wide-character counterparts of the string, number, stream, formatting and time
   functions, and the conversions between wide and multibyte text. Counts and sizes are in wide
   characters, except where they measure multibyte text. Conversions that can stop in the middle of
   a character carry an mbstate_t from call to call, so one text needs one state throughout.
   Formatting comes in an ansi and an ieee form, and asm labels bind the plain variadic names to
   the ansi one. */
#define WCHAR_MIN 0
#define WCHAR_MAX 0xFFFF
/* Lies outside the range of wchar_t. A result kept in a wchar_t turns -1 into 0xFFFF, which
   compares as 65535 and never equals WEOF, so it belongs in a wint_t. */
#define WEOF (-1)

_QEL_BEGIN

#ifndef _QEL_WINT_T
#define _QEL_WINT_T
typedef __qel_wint wint_t;
#endif

/* ---- Strings ---- */

size_t wcslen(const wchar_t* __text);
wchar_t* wcscpy(wchar_t* __to, const wchar_t* __from);
/* Pads with nulls up to __n, but writes no null at all when __from has __n characters or more. */
wchar_t* wcsncpy(wchar_t* __to, const wchar_t* __from, size_t __n);
wchar_t* wcscat(wchar_t* __to, const wchar_t* __from);
wchar_t* wcsncat(wchar_t* __to, const wchar_t* __from, size_t __n);
int wcscmp(const wchar_t* __a, const wchar_t* __b);
int wcsncmp(const wchar_t* __a, const wchar_t* __b, size_t __n);
int wcsnicmp(const wchar_t* __a, const wchar_t* __b, size_t __n);
int wcscoll(const wchar_t* __a, const wchar_t* __b);
size_t wcsxfrm(wchar_t* __to, const wchar_t* __from, size_t __n);
wchar_t* wcschr(const wchar_t* __text, wchar_t __c);
wchar_t* wcsrchr(const wchar_t* __text, wchar_t __c);
wchar_t* wcsstr(const wchar_t* __text, const wchar_t* __pattern);
wchar_t* wcswcs(const wchar_t* __text, const wchar_t* __pattern);
wchar_t* wcspbrk(const wchar_t* __text, const wchar_t* __set);
size_t wcsspn(const wchar_t* __text, const wchar_t* __set);
size_t wcscspn(const wchar_t* __text, const wchar_t* __set);
/* The caller keeps the position, so several texts can be split in turns; calls after the first
   pass a null __text. */
wchar_t* wcstok(wchar_t* __text, const wchar_t* __delimiters, wchar_t** __position);
/* Keeps its position where strtok does. */
wchar_t* _wcstok_xpg(wchar_t* __text, const wchar_t* __delimiters);

/* The wmem functions treat a null as any other character and count characters, not bytes: an __n
   of 4 covers 8 bytes. */
wchar_t* wmemchr(const wchar_t* __memory, wchar_t __c, size_t __n);
int wmemcmp(const wchar_t* __a, const wchar_t* __b, size_t __n);
wchar_t* wmemcpy(wchar_t* __to, const wchar_t* __from, size_t __n);
wchar_t* wmemmove(wchar_t* __to, const wchar_t* __from, size_t __n);
wchar_t* wmemset(wchar_t* __to, wchar_t __c, size_t __n);

/* ---- Numbers ---- */

long wcstol(const wchar_t* __text, wchar_t** __end, int __base);
/* A minus sign is accepted and negates the result within the unsigned type: "-1" gives the largest
   value. */
unsigned long wcstoul(const wchar_t* __text, wchar_t** __end, int __base);
__qel_llong wcstoll(const wchar_t* __text, wchar_t** __end, int __base);
__qel_ullong wcstoull(const wchar_t* __text, wchar_t** __end, int __base);
double wcstod(const wchar_t* __text, wchar_t** __end);
/* These two also read INF, INFINITY and NAN. */
double _wcstodieee(const wchar_t* __text, wchar_t** __end);
long double wcstold(const wchar_t* __text, wchar_t** __end);

/* ---- Streams ---- */

int fwide(__qel_stream* __stream, int __mode);
wint_t fgetwc(__qel_stream* __stream);
wint_t getwc(__qel_stream* __stream);
wint_t getwchar(void);
wint_t ungetwc(wint_t __c, __qel_stream* __stream);
wchar_t* fgetws(wchar_t* __buffer, int __size, __qel_stream* __stream);
wint_t fputwc(wchar_t __c, __qel_stream* __stream);
wint_t putwc(wchar_t __c, __qel_stream* __stream);
wint_t putwchar(wchar_t __c);
int fputws(const wchar_t* __text, __qel_stream* __stream);

/* ---- Formatted output and input; <stdio.h> tells the ansi forms from the ieee ones ---- */

int wprintf(const wchar_t* __format, ...) __asm__("_wprintfansi");
/* The label makes a call of fwprintf refer to the symbol _fwprintfansi, so the declaration of that
   name below must keep the same parameters. */
int fwprintf(__qel_stream* __stream, const wchar_t* __format, ...) __asm__("_fwprintfansi");
/* Returns a negative value when the text does not fit, not the length it would need, as snprintf
   does. */
int swprintf(wchar_t* __buffer, size_t __size, const wchar_t* __format, ...) __asm__("_swprintfansi");
int vwprintf(const wchar_t* __format, __qel_va_list __arguments);
int vfwprintf(__qel_stream* __stream, const wchar_t* __format, __qel_va_list __arguments);
int vswprintf(wchar_t* __buffer, size_t __size, const wchar_t* __format, __qel_va_list __arguments);

int _wprintfansi(const wchar_t* __format, ...);
int _fwprintfansi(__qel_stream* __stream, const wchar_t* __format, ...);
int _swprintfansi(wchar_t* __buffer, size_t __size, const wchar_t* __format, ...);
int _wprintfieee(const wchar_t* __format, ...);
int _fwprintfieee(__qel_stream* __stream, const wchar_t* __format, ...);
int _swprintfieee(wchar_t* __buffer, size_t __size, const wchar_t* __format, ...);
int _vwprintfieee(const wchar_t* __format, __qel_va_list __arguments);
int _vfwprintfieee(__qel_stream* __stream, const wchar_t* __format, __qel_va_list __arguments);
int _vswprintfieee(wchar_t* __buffer, size_t __size, const wchar_t* __format, __qel_va_list __arguments);

int wscanf(const wchar_t* __format, ...) __asm__("_wscanfansi");
int fwscanf(__qel_stream* __stream, const wchar_t* __format, ...) __asm__("_fwscanfansi");
int swscanf(const wchar_t* __text, const wchar_t* __format, ...) __asm__("_swscanfansi");

int _wscanfansi(const wchar_t* __format, ...);
int _fwscanfansi(__qel_stream* __stream, const wchar_t* __format, ...);
int _swscanfansi(const wchar_t* __text, const wchar_t* __format, ...);
int _wscanfieee(const wchar_t* __format, ...);
int _fwscanfieee(__qel_stream* __stream, const wchar_t* __format, ...);
int _swscanfieee(const wchar_t* __text, const wchar_t* __format, ...);

/* ---- Times ---- */

struct tm;

size_t wcsftime(wchar_t* __buffer, size_t __size, const wchar_t* __format, const struct tm* __record);
size_t _wcsftime_xpg(wchar_t* __buffer, size_t __size, const char* __format, const struct tm* __record);

/* ---- Conversion to and from multibyte text ---- */

typedef struct {
  unsigned short __lead_byte; /* waiting for its trail byte, or 0 */
  unsigned short __reserved;
} mbstate_t;

int mbsinit(const mbstate_t* __state);
size_t mbrlen(const char* __text, size_t __n, mbstate_t* __state);
/* When __n ends after a lead byte, returns (size_t)-2 and keeps that byte in the state; the next
   call takes the trail byte and returns 1. An invalid sequence gives (size_t)-1. Both are huge as
   counts, so they must be tested before the text pointer moves on. */
size_t mbrtowc(wchar_t* __wide, const char* __text, size_t __n, mbstate_t* __state);
size_t wcrtomb(char* __text, wchar_t __wide, mbstate_t* __state);
/* Moves *__text past what it converted, or sets it to null once the closing null is stored. With a
   null __wide it only counts. */
size_t mbsrtowcs(wchar_t* __wide, const char** __text, size_t __n, mbstate_t* __state);
size_t wcsrtombs(char* __text, const wchar_t** __wide, size_t __n, mbstate_t* __state);
wint_t btowc(int __c);
int wctob(wint_t __c);
#ifdef _QEL_EXTENSIONS
int wcwidth(wchar_t __c);
int wcswidth(const wchar_t* __text, size_t __n);
#endif

_QEL_END

#endif
