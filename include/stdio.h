/* Streams. A stream is in text mode unless its mode has a "b". */
#ifndef _QEL_STDIO_H
#define _QEL_STDIO_H

#include <qel/base.h>
#define __qel_need_size_t
#define __qel_need_NULL
#include <stddef.h>

#define EOF (-1)
#define BUFSIZ 4096
#define FOPEN_MAX 20 /* at least; the limit on handles is raised as need be */
#define FILENAME_MAX 260
#define L_tmpnam 260
#define TMP_MAX 100000

#define _IOFBF 1
#define _IOLBF 2
#define _IONBF 3

#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

#ifndef _QEL_LIBRARY
struct _CrtStream {
  int __private;
};
#endif

_QEL_BEGIN

typedef __qel_stream FILE;

typedef struct {
  long __place;  /* the offset in a file, or the block of a memory file */
  long __offset; /* in that block */
} fpos_t;

extern FILE *stdin, *stdout, *stderr;
#define stdin stdin
#define stdout stdout
#define stderr stderr

extern int _ddused, _MemoryFileUsed; /* both 1: "DD:" names and memory files are there */

/* ---- Opening and closing ---- */

FILE* fopen(const char* __name, const char* __mode);
/* An empty name stands for the stream's own file. */
FILE* freopen(const char* __name, const char* __mode, FILE* __stream);
FILE* _fdopen(int __handle, const char* __mode);
FILE* tmpfile(void);
int _fileno(FILE* __stream);
/* After a failure the stream is still open. */
int fclose(FILE* __stream);
/* These give the number of streams closed: all but the standard ones, or the temporary ones. */
int _fcloseall(void);
int _rmtmp(void);

/* ---- Buffers and indicators ---- */

int setvbuf(FILE* __stream, char* __buffer, int __kind, size_t __size);
void setbuf(FILE* __stream, char* __buffer);
int fflush(FILE* __stream);
/* Gives the number of streams. */
int _flushall(void);

int feof(FILE* __stream);
int ferror(FILE* __stream);
void clearerr(FILE* __stream);
void perror(const char* __prefix);

/* ---- Transfer ---- */

int fgetc(FILE* __stream);
int getc(FILE* __stream);
int getchar(void);
int _fgetchar(void);
int ungetc(int __c, FILE* __stream);
char* fgets(char* __buffer, int __size, FILE* __stream);
#if defined _QEL_EXTENSIONS || !defined __STDC_VERSION__ || __STDC_VERSION__ < 201112L
/* C11 took it out of the standard. */
char* gets(char* __buffer);
#endif
size_t fread(void* __buffer, size_t __size, size_t __count, FILE* __stream);

int fputc(int __c, FILE* __stream);
int putc(int __c, FILE* __stream);
int putchar(int __c);
int _fputchar(int __c);
int fputs(const char* __text, FILE* __stream);
int puts(const char* __text);
size_t fwrite(const void* __data, size_t __size, size_t __count, FILE* __stream);

/* ---- Formatted output. Only the ieee forms write infinities and not-a-numbers, and know %F. ---- */

int printf(const char* __format, ...) __asm__("_printfansi");
int fprintf(FILE* __stream, const char* __format, ...) __asm__("_fprintfansi");
int sprintf(char* __buffer, const char* __format, ...) __asm__("_sprintfansi");
int vprintf(const char* __format, __qel_va_list __arguments);
int vfprintf(FILE* __stream, const char* __format, __qel_va_list __arguments);
int vsprintf(char* __buffer, const char* __format, __qel_va_list __arguments);

int _printfansi(const char* __format, ...);
int _fprintfansi(FILE* __stream, const char* __format, ...);
int _sprintfansi(char* __buffer, const char* __format, ...);
int _printfieee(const char* __format, ...);
int _fprintfieee(FILE* __stream, const char* __format, ...);
int _sprintfieee(char* __buffer, const char* __format, ...);
int _vprintfieee(const char* __format, __qel_va_list __arguments);
int _vfprintfieee(FILE* __stream, const char* __format, __qel_va_list __arguments);
int _vsprintfieee(char* __buffer, const char* __format, __qel_va_list __arguments);

/* ---- Formatted input. Only the ieee forms read INF, INFINITY and NAN, and know %F. ---- */

int scanf(const char* __format, ...) __asm__("_scanfansi");
int fscanf(FILE* __stream, const char* __format, ...) __asm__("_fscanfansi");
int sscanf(const char* __text, const char* __format, ...) __asm__("_sscanfansi");

int _scanfansi(const char* __format, ...);
int _fscanfansi(FILE* __stream, const char* __format, ...);
int _sscanfansi(const char* __text, const char* __format, ...);
int _scanfieee(const char* __format, ...);
int _fscanfieee(FILE* __stream, const char* __format, ...);
int _sscanfieee(const char* __text, const char* __format, ...);

/* ---- Positioning ---- */

int fseek(FILE* __stream, long __offset, int __origin);
long ftell(FILE* __stream);
int fgetpos(FILE* __stream, fpos_t* __position);
int fsetpos(FILE* __stream, const fpos_t* __position);
void rewind(FILE* __stream);

/* ---- Files by name ---- */

int remove(const char* __name);
int rename(const char* __old, const char* __new);
char* tmpnam(char* __buffer);
/* A name from malloc, in TMP if that is a directory and else in `directory`. */
char* _tempnam(const char* __directory, const char* __prefix);
int _unlink(const char* __path);

_QEL_END

#endif
