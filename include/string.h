/* Byte strings and memory. */
#ifndef _QEL_STRING_H
#define _QEL_STRING_H

#include <qel/base.h>
#define __qel_need_size_t
#define __qel_need_NULL
#include <stddef.h>

/* Declares the plain functions, some extra ones that show only under _QEL_EXTENSIONS, and checked
   forms that also take the caller's file and line. QEL_DEBUG_MEMORY adds macros that turn plain
   calls into checked ones, so each source file chooses for itself. The macros must follow the
   prototypes, which they would otherwise rewrite. */
_QEL_BEGIN

void* memchr(const void* __memory, int __c, size_t __n);
int memcmp(const void* __a, const void* __b, size_t __n);
/* The two areas must not overlap; memmove is for those that may. */
void* memcpy(void* __to, const void* __from, size_t __n);
void* memmove(void* __to, const void* __from, size_t __n);
void* memset(void* __to, int __c, size_t __n);

size_t strlen(const char* __text);
char* strcpy(char* __to, const char* __from);
/* Leaves no terminator when the source has n or more characters: "abcd" with 4 stores just the
   letters. A shorter source is padded with zeros up to n. */
char* strncpy(char* __to, const char* __from, size_t __n);
char* strcat(char* __to, const char* __from);
/* Here n limits the characters taken and the terminator comes on top, so the buffer needs
   strlen(to) + n + 1 bytes. */
char* strncat(char* __to, const char* __from, size_t __n);
int strcmp(const char* __a, const char* __b);
int strncmp(const char* __a, const char* __b, size_t __n);
int strcoll(const char* __a, const char* __b);
size_t strxfrm(char* __to, const char* __from, size_t __n);
/* The result drops the const of the argument, so writing through it is wrong when the text is
   constant. */
char* strchr(const char* __text, int __c);
char* strrchr(const char* __text, int __c);
char* strstr(const char* __text, const char* __pattern);
char* strpbrk(const char* __text, const char* __set);
size_t strspn(const char* __text, const char* __set);
size_t strcspn(const char* __text, const char* __set);
/* Writes terminators into the text, so a literal will not do. A null text goes on from where the
   last call stopped. */
char* strtok(char* __text, const char* __delimiters);

char* strerror(int __number);
/* The prefix, a colon, the text of errno and a line feed. */
char* _strerror(const char* __prefix);

void* memccpy(void* __to, const void* __from, int __c, size_t __n);
/* The copy is the caller's to free. */
char* strdup(const char* __text);
void _swab(const void* __from, void* __to, int __n);

#ifdef _QEL_EXTENSIONS
int memicmp(const void* __a, const void* __b, size_t __n);
int strcmpi(const char* __a, const char* __b);
int stricmp(const char* __a, const char* __b);
int strnicmp(const char* __a, const char* __b, size_t __n);
char* strlwr(char* __text);
char* strupr(char* __text);
char* strrev(char* __text);
char* strset(char* __text, int __c);
char* strnset(char* __text, int __c, size_t __n);
#endif

/* ---- Each of these checks the heap after writing to it. Defining QEL_DEBUG_MEMORY selects them. ---- */

void* _debug_memcpy(void* __to, const void* __from, size_t __n, const char* __file, size_t __line);
void* _debug_memmove(void* __to, const void* __from, size_t __n, const char* __file, size_t __line);
void* _debug_memset(void* __to, int __c, size_t __n, const char* __file, size_t __line);
char* _debug_strcpy(char* __to, const char* __from, const char* __file, size_t __line);
char* _debug_strncpy(char* __to, const char* __from, size_t __n, const char* __file, size_t __line);
char* _debug_strcat(char* __to, const char* __from, const char* __file, size_t __line);
char* _debug_strncat(char* __to, const char* __from, size_t __n, const char* __file, size_t __line);
char* _debug_strset(char* __text, int __c, const char* __file, size_t __line);
char* _debug_strnset(char* __text, int __c, size_t __n, const char* __file, size_t __line);
char* _debug_strdup(const char* __text, const char* __file, size_t __line);

#ifdef QEL_DEBUG_MEMORY
/* Only a name followed by a parenthesis is replaced, so a pointer to memcpy still leads to the
   plain function. __FILE__ and __LINE__ expand at the call and name the caller's place. */
#define memcpy(to, from, n) _debug_memcpy(to, from, n, __FILE__, __LINE__)
#define memmove(to, from, n) _debug_memmove(to, from, n, __FILE__, __LINE__)
#define memset(to, c, n) _debug_memset(to, c, n, __FILE__, __LINE__)
#define strcpy(to, from) _debug_strcpy(to, from, __FILE__, __LINE__)
#define strncpy(to, from, n) _debug_strncpy(to, from, n, __FILE__, __LINE__)
#define strcat(to, from) _debug_strcat(to, from, __FILE__, __LINE__)
#define strncat(to, from, n) _debug_strncat(to, from, n, __FILE__, __LINE__)
#define strdup(text) _debug_strdup(text, __FILE__, __LINE__)
#ifdef _QEL_EXTENSIONS
/* Guarded like the plain declarations, so without the extensions a program can keep strset as a
   name of its own. */
#define strset(text, c) _debug_strset(text, c, __FILE__, __LINE__)
#define strnset(text, c, n) _debug_strnset(text, c, n, __FILE__, __LINE__)
#endif
#endif

_QEL_END

#endif
