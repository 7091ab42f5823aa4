/* Declares the standard functions again, each as its standard writes it: a header whose declaration
 * differs in a type or a qualifier makes this fail to compile. The names in parentheses may be macros.
 * Where the language can tell, the macros whose type a standard fixes have that type. */
#include <ctype.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <monetary.h>
#include <nl_types.h>
#include <regex.h>
#include <setjmp.h>
#include <signal.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>
#include <wctype.h>

#if (defined __STDC_VERSION__ && __STDC_VERSION__ >= 199901L) || \
    (defined __cplusplus && __cplusplus >= 201103L)
/* Also set for C++11 and later, which took over C99's library. In C90 mode it stays undefined, so
   nothing below mentions long long or the f and l forms of the mathematics. */
#define C99 1
#endif
#if !defined __STRICT_ANSI__ || defined __cplusplus
/* C++ gets these names even in a strict mode, while strict C leaves them to the program, which may
   declare them with other types. */
#define XOPEN 1
#endif

/* <stdio.h> */
int remove(const char*);
int rename(const char*, const char*);
/* The void matters: before C23 empty parentheses say nothing about parameters in C, and would
   agree with a header that gave the function some. */
FILE* tmpfile(void);
char* tmpnam(char*);
int fclose(FILE*);
int fflush(FILE*);
/* C99 writes restrict on these parameters. It can be left out, since a qualifier on the parameter
   itself does not count when two declarations are compared; the const of what it points to does. */
FILE* fopen(const char*, const char*);
FILE* freopen(const char*, const char*, FILE*);
void setbuf(FILE*, char*);
int setvbuf(FILE*, char*, int, size_t);
int fprintf(FILE*, const char*, ...);
int fscanf(FILE*, const char*, ...);
int printf(const char*, ...);
int scanf(const char*, ...);
int sprintf(char*, const char*, ...);
int sscanf(const char*, const char*, ...);
/* va_list may be an array type on some platforms. As a parameter it then becomes a pointer, in the
   header and here alike, so the two still agree. */
int vfprintf(FILE*, const char*, va_list);
int vprintf(const char*, va_list);
int vsprintf(char*, const char*, va_list);
int fgetc(FILE*);
char* fgets(char*, int, FILE*);
int fputc(int, FILE*);
int fputs(const char*, FILE*);
/* Without parentheses a function-like macro of this name would be expanded here and spoil the
   declaration, so the header must offer a plain function. The same goes for getchar, putc and
   putchar. */
int getc(FILE*);
int getchar(void);
int putc(int, FILE*);
int putchar(int);
int puts(const char*);
int ungetc(int, FILE*);
size_t fread(void*, size_t, size_t, FILE*);
size_t fwrite(const void*, size_t, size_t, FILE*);
int fgetpos(FILE*, fpos_t*);
int fseek(FILE*, long, int);
int fsetpos(FILE*, const fpos_t*);
long ftell(FILE*);
void rewind(FILE*);
void clearerr(FILE*);
int feof(FILE*);
int ferror(FILE*);
void perror(const char*);

/* <stdlib.h> */
double atof(const char*);
int atoi(const char*);
long atol(const char*);
/* The end pointer is a plain char** although it is set to point into the const text. A header with
   const char** would not be compatible in C. */
double strtod(const char*, char**);
long strtol(const char*, char**, int);
unsigned long strtoul(const char*, char**, int);
int rand(void);
void srand(unsigned);
void* calloc(size_t, size_t);
void free(void*);
void* malloc(size_t);
void* realloc(void*, size_t);
void abort(void);
int atexit(void (*)(void));
void exit(int);
char* getenv(const char*);
int system(const char*);
void* bsearch(const void*, const void*, size_t, size_t, int (*)(const void*, const void*));
void qsort(void*, size_t, size_t, int (*)(const void*, const void*));
int abs(int);
long labs(long);
div_t div(int, int);
ldiv_t ldiv(long, long);
int mblen(const char*, size_t);
int mbtowc(wchar_t*, const char*, size_t);
int wctomb(char*, wchar_t);
size_t mbstowcs(wchar_t*, const char*, size_t);
size_t wcstombs(char*, const wchar_t*, size_t);
#ifdef C99
/* long long is no C90 type, so these declarations must stay inside the condition or a strict C90
   compilation may refuse them. */
long long atoll(const char*);
long double strtold(const char*, char**);
long long strtoll(const char*, char**, int);
unsigned long long strtoull(const char*, char**, int);
long long llabs(long long);
lldiv_t lldiv(long long, long long);
#endif

/* <string.h> */
void* memcpy(void*, const void*, size_t);
void* memmove(void*, const void*, size_t);
char* strcpy(char*, const char*);
char* strncpy(char*, const char*, size_t);
char* strcat(char*, const char*);
char* strncat(char*, const char*, size_t);
int memcmp(const void*, const void*, size_t);
int strcmp(const char*, const char*);
int strcoll(const char*, const char*);
int strncmp(const char*, const char*, size_t);
size_t strxfrm(char*, const char*, size_t);
void* memchr(const void*, int, size_t);
/* The result is not const although the argument is, as C has it. In C++ too this needs the C form
   in the header: const and non-const overloads would clash with it, because functions cannot
   differ in the return type alone. */
char* strchr(const char*, int);
size_t strcspn(const char*, const char*);
char* strpbrk(const char*, const char*);
char* strrchr(const char*, int);
size_t strspn(const char*, const char*);
char* strstr(const char*, const char*);
char* strtok(char*, const char*);
void* memset(void*, int, size_t);
char* strerror(int);
size_t strlen(const char*);
#ifdef XOPEN
void* memccpy(void*, const void*, int, size_t);
char* strdup(const char*);
#endif

/* <time.h> */
clock_t clock(void);
double difftime(time_t, time_t);
time_t mktime(struct tm*);
time_t time(time_t*);
char* asctime(const struct tm*);
char* ctime(const time_t*);
struct tm* gmtime(const time_t*);
struct tm* localtime(const time_t*);
size_t strftime(char*, size_t, const char*, const struct tm*);
#ifdef XOPEN
char* strptime(const char*, const char*, struct tm*);
#endif

/* <locale.h>, <signal.h>, <setjmp.h> */
char* setlocale(int, const char*);
struct lconv* localeconv(void);
/* Read from the inside out: signal takes a number and a handler, and returns the previous handler,
   a pointer to a function that takes an int and returns nothing. */
void (*signal(int, void (*)(int)))(int);
int raise(int);
/* A function-like macro is expanded only where an opening parenthesis follows its name. Here a
   closing one follows, so the line declares the function even if the header also defines a macro. */
int(setjmp)(jmp_buf);
void longjmp(jmp_buf, int);

/* <ctype.h> */
int(isalnum)(int);
int(isalpha)(int);
int(iscntrl)(int);
int(isdigit)(int);
int(isgraph)(int);
int(islower)(int);
int(isprint)(int);
int(ispunct)(int);
int(isspace)(int);
int(isupper)(int);
int(isxdigit)(int);
int(tolower)(int);
int(toupper)(int);
#ifdef C99
/* C99 added this one, so a C90 compilation must not expect it. */
int(isblank)(int);
#endif

/* <math.h> */
double acos(double);
double asin(double);
double atan(double);
double atan2(double, double);
double cos(double);
double sin(double);
double tan(double);
double cosh(double);
double sinh(double);
double tanh(double);
double exp(double);
double frexp(double, int*);
double ldexp(double, int);
double log(double);
double log10(double);
double modf(double, double*);
double pow(double, double);
double sqrt(double);
double ceil(double);
double fabs(double);
double floor(double);
double fmod(double, double);
#ifdef C99
/* C90 has only the double functions; the float and long double ones came with C99. */
float acosf(float);
float asinf(float);
float atanf(float);
float atan2f(float, float);
float cosf(float);
float sinf(float);
float tanf(float);
float coshf(float);
float sinhf(float);
float tanhf(float);
float expf(float);
float frexpf(float, int*);
float ldexpf(float, int);
float logf(float);
float log10f(float);
/* The type pointed to follows the suffix: float* here, double* for modf and long double* for
   modfl. The exponent of the frexp family stays int* in all three. */
float modff(float, float*);
float powf(float, float);
float sqrtf(float);
float ceilf(float);
float fabsf(float);
float floorf(float);
float fmodf(float, float);
/* long double is a type of its own even where it has the format of double, so a header that
   declared these with double would fail here. */
long double acosl(long double);
long double asinl(long double);
long double atanl(long double);
long double atan2l(long double, long double);
long double cosl(long double);
long double sinl(long double);
long double tanl(long double);
long double coshl(long double);
long double sinhl(long double);
long double tanhl(long double);
long double expl(long double);
long double frexpl(long double, int*);
long double ldexpl(long double, int);
long double logl(long double);
long double log10l(long double);
long double modfl(long double, long double*);
long double powl(long double, long double);
long double sqrtl(long double);
long double ceill(long double);
long double fabsl(long double);
long double floorl(long double);
long double fmodl(long double, long double);
#endif

/* <wchar.h> and <wctype.h> */
int fwprintf(FILE*, const wchar_t*, ...);
int fwscanf(FILE*, const wchar_t*, ...);
int wprintf(const wchar_t*, ...);
int wscanf(const wchar_t*, ...);
/* Unlike sprintf, the wide form takes the size of the buffer as its second parameter, and so does
   vswprintf. */
int swprintf(wchar_t*, size_t, const wchar_t*, ...);
int swscanf(const wchar_t*, const wchar_t*, ...);
int vfwprintf(FILE*, const wchar_t*, va_list);
int vwprintf(const wchar_t*, va_list);
int vswprintf(wchar_t*, size_t, const wchar_t*, va_list);
/* The result is wint_t, not wchar_t, because it has to hold WEOF beside every wide character. */
wint_t fgetwc(FILE*);
wchar_t* fgetws(wchar_t*, int, FILE*);
wint_t fputwc(wchar_t, FILE*);
int fputws(const wchar_t*, FILE*);
int fwide(FILE*, int);
wint_t getwc(FILE*);
wint_t getwchar(void);
wint_t putwc(wchar_t, FILE*);
wint_t putwchar(wchar_t);
/* This takes wint_t, where fputwc and putwc take wchar_t, since WEOF is a permitted argument. */
wint_t ungetwc(wint_t, FILE*);
double wcstod(const wchar_t*, wchar_t**);
long wcstol(const wchar_t*, wchar_t**, int);
unsigned long wcstoul(const wchar_t*, wchar_t**, int);
wchar_t* wcscpy(wchar_t*, const wchar_t*);
wchar_t* wcsncpy(wchar_t*, const wchar_t*, size_t);
wchar_t* wmemcpy(wchar_t*, const wchar_t*, size_t);
wchar_t* wmemmove(wchar_t*, const wchar_t*, size_t);
wchar_t* wcscat(wchar_t*, const wchar_t*);
wchar_t* wcsncat(wchar_t*, const wchar_t*, size_t);
int wcscmp(const wchar_t*, const wchar_t*);
int wcscoll(const wchar_t*, const wchar_t*);
int wcsncmp(const wchar_t*, const wchar_t*, size_t);
size_t wcsxfrm(wchar_t*, const wchar_t*, size_t);
int wmemcmp(const wchar_t*, const wchar_t*, size_t);
wchar_t* wcschr(const wchar_t*, wchar_t);
size_t wcscspn(const wchar_t*, const wchar_t*);
wchar_t* wcspbrk(const wchar_t*, const wchar_t*);
wchar_t* wcsrchr(const wchar_t*, wchar_t);
size_t wcsspn(const wchar_t*, const wchar_t*);
wchar_t* wcsstr(const wchar_t*, const wchar_t*);
/* Unlike strtok, this keeps its place in the caller's pointer, hence the third parameter. */
wchar_t* wcstok(wchar_t*, const wchar_t*, wchar_t**);
wchar_t* wmemchr(const wchar_t*, wchar_t, size_t);
size_t wcslen(const wchar_t*);
wchar_t* wmemset(wchar_t*, wchar_t, size_t);
size_t wcsftime(wchar_t*, size_t, const wchar_t*, const struct tm*);
wint_t btowc(int);
int wctob(wint_t);
int mbsinit(const mbstate_t*);
size_t mbrlen(const char*, size_t, mbstate_t*);
size_t mbrtowc(wchar_t*, const char*, size_t, mbstate_t*);
size_t wcrtomb(char*, wchar_t, mbstate_t*);
/* The source is passed by address because the function moves it on as it converts. The pointer
   itself is therefore not const, only the characters are; wcsrtombs below does the same. */
size_t mbsrtowcs(wchar_t*, const char**, size_t, mbstate_t*);
size_t wcsrtombs(char*, const wchar_t**, size_t, mbstate_t*);
int iswalnum(wint_t);
int iswalpha(wint_t);
int iswcntrl(wint_t);
int iswdigit(wint_t);
int iswgraph(wint_t);
int iswlower(wint_t);
int iswprint(wint_t);
int iswpunct(wint_t);
int iswspace(wint_t);
int iswupper(wint_t);
int iswxdigit(wint_t);
/* The class comes from wctype as a wctype_t, while towctrans takes a wctrans_t from wctrans. The
   two are separate names even if a platform makes them the same type. */
int iswctype(wint_t, wctype_t);
wctype_t wctype(const char*);
wint_t towlower(wint_t);
wint_t towupper(wint_t);
wint_t towctrans(wint_t, wctrans_t);
wctrans_t wctrans(const char*);
#ifdef C99
int iswblank(wint_t);
long double wcstold(const wchar_t*, wchar_t**);
long long wcstoll(const wchar_t*, wchar_t**, int);
unsigned long long wcstoull(const wchar_t*, wchar_t**, int);
#endif
#ifdef XOPEN
/* Strict C is left out here because a program may then declare a wcwidth of its own with quite
   another type. */
int wcwidth(wchar_t);
int wcswidth(const wchar_t*, size_t);
#endif

/* The X/Open headers */
char* nl_langinfo(nl_item);
/* No condition is needed from here to strfmon: the names come from headers that ISO C does not
   have, so a program that includes them has asked for them. */
nl_catd catopen(const char*, int);
char* catgets(nl_catd, int, int, const char*);
int catclose(nl_catd);
iconv_t iconv_open(const char*, const char*);
/* The input is char**, not const char**, as POSIX writes it. C does not treat the two as
   compatible, so a header with the const would fail. */
size_t iconv(iconv_t, char**, size_t*, char**, size_t*);
int iconv_close(iconv_t);
int regcomp(regex_t*, const char*, int);
int regexec(const regex_t*, const char*, size_t, regmatch_t*, int);
size_t regerror(int, const regex_t*, char*, size_t);
void regfree(regex_t*);
ssize_t strfmon(char*, size_t, const char*, ...);

#if defined __STDC_VERSION__ && __STDC_VERSION__ >= 201112L
/* _Generic looks only at the type of the expression and never evaluates it, so this works at
   compile time even for a macro that calls a function. The match is exact: with a 32-bit long, a
   UINT_MAX written as plain 4294967295 would be a long long, select 0 and stop with "UINT_MAX is
   no unsigned". */
#define HAS_TYPE(macro, type) _Static_assert(_Generic((macro), type : 1, default : 0), #macro " is no " #type)
HAS_TYPE(CLOCKS_PER_SEC, clock_t);
HAS_TYPE(MB_CUR_MAX, size_t);
HAS_TYPE(WEOF, wint_t);
HAS_TYPE(HUGE_VAL, double);
HAS_TYPE(SIG_ERR, void (*)(int));
HAS_TYPE(UINT_MAX, unsigned);
/* The minimum cannot be written as a plain negative number: with a 32-bit long, 2147483648 does
   not fit, so -2147483648 has type long long. An expression such as -LONG_MAX - 1 keeps the type. */
HAS_TYPE(LONG_MIN, long);
HAS_TYPE(ULONG_MAX, unsigned long);
HAS_TYPE(LLONG_MIN, long long);
HAS_TYPE(ULLONG_MAX, unsigned long long);
/* Limits of types narrower than int have the type after integer promotion, so this is int and not
   char. */
HAS_TYPE(CHAR_MAX, int);
HAS_TYPE(SIZE_MAX, size_t);
HAS_TYPE(PTRDIFF_MIN, ptrdiff_t);
HAS_TYPE(INT64_MIN, int64_t);
HAS_TYPE(UINT64_MAX, uint64_t);
/* Promotion again: where int has 32 bits, every uint16_t value up to 65535 fits it, so the
   constant is an int and a U suffix would fail. */
HAS_TYPE(UINT16_MAX, int);
HAS_TYPE(WCHAR_MAX, int);
/* If wint_t is unsigned, a bare 0 would have the right value but the type int, and fail. */
HAS_TYPE(WINT_MIN, wint_t);
HAS_TYPE(SIG_ATOMIC_MAX, sig_atomic_t);
/* The macro has to add a suffix or a cast wherever intmax_t is wider than int, since a bare 1 is
   an int. */
HAS_TYPE(INTMAX_C(1), intmax_t);
#endif
