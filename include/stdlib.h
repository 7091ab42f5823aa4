/* General utilities. */
#ifndef _QEL_STDLIB_H
#define _QEL_STDLIB_H

#include <qel/base.h>
#define __qel_need_size_t
#define __qel_need_wchar_t
#define __qel_need_NULL
#include <stddef.h>

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define MB_CUR_MAX ((size_t)_mb_cur_max)
#define RAND_MAX 0x7FFF
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

_QEL_BEGIN

/* ---- Memory; <malloc.h> has more ---- */

__attribute__((__malloc__)) void* malloc(size_t __size);
__attribute__((__malloc__)) void* calloc(size_t __count, size_t __size);
void* realloc(void* __block, size_t __size);
void free(void* __block);

/* ---- Debug memory; <malloc.h> has more. Defining QEL_DEBUG_MEMORY makes the plain names call these. ---- */

void* _debug_malloc(size_t __size, const char* __file, size_t __line);
void* _debug_calloc(size_t __count, size_t __size, const char* __file, size_t __line);
void* _debug_realloc(void* __block, size_t __size, const char* __file, size_t __line);
void _debug_free(void* __block, const char* __file, size_t __line);

#ifdef QEL_DEBUG_MEMORY
#define malloc(size) _debug_malloc(size, __FILE__, __LINE__)
#define calloc(count, size) _debug_calloc(count, size, __FILE__, __LINE__)
#define realloc(block, size) _debug_realloc(block, size, __FILE__, __LINE__)
#define free(block) _debug_free(block, __FILE__, __LINE__)
#endif

/* ---- The end of the program; exit and atexit belong to its start-up object ---- */

_QEL_NORETURN void abort(void);
_QEL_NORETURN void exit(int __code);
_QEL_NORETURN void _exit(int __code);
int atexit(void (*__function)(void));

/* ---- The environment ---- */

extern char** _environ;
extern unsigned char _osmajor, _osminor, _osmode;

char* getenv(const char* __name);
/* Keeps the string itself. A name without "=" removes the variable. */
int _putenv(const char* __assignment);
/* Gives the exit code of the command processor, or -1. */
int system(const char* __command);

/* ---- Modules ---- */

int _loadmod(const char* __name, unsigned long* __module);
int _freemod(unsigned long __module);

/* ---- Paths ---- */

/* A null buffer asks for one from malloc. */
char* _fullpath(char* __buffer, const char* __path, size_t __size);
/* Any of the four parts may be null. */
void _splitpath(const char* __path, char* __drive, char* __directory, char* __name, char* __extension);
void _makepath(char* __path, const char* __drive, const char* __directory, const char* __name,
               const char* __extension);
/* Looks in the current directory, then in those that the variable lists. Not found is an empty result. */
void _searchenv(const char* __name, const char* __variable, char* __result);

/* ---- Sorting, searching and arithmetic ---- */

typedef struct {
  int quot, rem;
} div_t;
typedef struct {
  long quot, rem;
} ldiv_t;

void qsort(void* __base, size_t __count, size_t __size, int (*__compare)(const void*, const void*));
void* bsearch(const void* __key, const void* __base, size_t __count, size_t __size,
              int (*__compare)(const void*, const void*));
/* Each thread has a sequence of its own. */
int rand(void);
void srand(unsigned __seed);
int abs(int __n);
long labs(long __n);
div_t div(int __n, int __d);
ldiv_t ldiv(long __n, long __d);

#ifdef _QEL_C99_NAMES
typedef struct {
  __qel_llong quot, rem;
} lldiv_t;

__qel_llong llabs(__qel_llong __n);
lldiv_t lldiv(__qel_llong __n, __qel_llong __d);
#endif

/* ---- Numbers and text ---- */

int atoi(const char* __text);
long atol(const char* __text);
long strtol(const char* __text, char** __end, int __base);
unsigned long strtoul(const char* __text, char** __end, int __base);
__qel_llong strtoll(const char* __text, char** __end, int __base);
__qel_ullong strtoull(const char* __text, char** __end, int __base);
#ifdef _QEL_C99_NAMES
__qel_llong atoll(const char* __text);
#endif

double atof(const char* __text);
double strtod(const char* __text, char** __end);
/* These four also read INF, INFINITY and NAN. */
double _atofieee(const char* __text);
double _strtodieee(const char* __text, char** __end);
long double _atold(const char* __text);
long double strtold(const char* __text, char** __end);

/* The digits last until the thread's next call of one of these three. */
char* _ecvt(double __value, int __digits, int* __point, int* __negative);
char* _fcvt(double __value, int __places, int* __point, int* __negative);
char* _gcvt(double __value, int __digits, char* __buffer);

char* _itoa(int __value, char* __buffer, int __base);
char* _ltoa(long __value, char* __buffer, int __base);
char* _ultoa(unsigned long __value, char* __buffer, int __base);
char* _lltoa(__qel_llong __value, char* __buffer, int __base);
char* _ulltoa(__qel_ullong __value, char* __buffer, int __base);

/* ---- Multibyte characters ---- */

extern int _mb_cur_max;

int mblen(const char* __text, size_t __n);
int mbtowc(wchar_t* __wide, const char* __text, size_t __n);
int wctomb(char* __text, wchar_t __wide);
size_t mbstowcs(wchar_t* __wide, const char* __text, size_t __n);
size_t wcstombs(char* __text, const wchar_t* __wide, size_t __n);
int _csid(const char* __text);
int _wcsid(wchar_t __wide);
/* 1 for yes, 0 for no, -1 for neither. */
int _rpmatch(const char* __response);

_QEL_END

#endif
