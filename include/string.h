/* Byte strings and memory. */
#ifndef _QEL_STRING_H
#define _QEL_STRING_H

#include <qel/base.h>
#include <stddef.h>

_QEL_BEGIN

void* memchr(const void* __memory, int __c, size_t __n);
int memcmp(const void* __a, const void* __b, size_t __n);
void* memcpy(void* __to, const void* __from, size_t __n);
void* memmove(void* __to, const void* __from, size_t __n);
void* memset(void* __to, int __c, size_t __n);

size_t strlen(const char* __text);
char* strcpy(char* __to, const char* __from);
char* strncpy(char* __to, const char* __from, size_t __n);
char* strcat(char* __to, const char* __from);
char* strncat(char* __to, const char* __from, size_t __n);
int strcmp(const char* __a, const char* __b);
int strncmp(const char* __a, const char* __b, size_t __n);
int strcoll(const char* __a, const char* __b);
size_t strxfrm(char* __to, const char* __from, size_t __n);
char* strchr(const char* __text, int __c);
char* strrchr(const char* __text, int __c);
char* strstr(const char* __text, const char* __pattern);
char* strpbrk(const char* __text, const char* __set);
size_t strspn(const char* __text, const char* __set);
size_t strcspn(const char* __text, const char* __set);
char* strtok(char* __text, const char* __delimiters);

char* strerror(int __number);
/* The prefix, a colon, the text of errno and a line feed. */
char* _strerror(const char* __prefix);

void* memccpy(void* __to, const void* __from, int __c, size_t __n);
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

_QEL_END

#endif
