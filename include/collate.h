/* Questions about the current locale's classes and collation order. */
#ifndef _QEL_COLLATE_H
#define _QEL_COLLATE_H

#include <qel/base.h>
#include <stddef.h>

_QEL_BEGIN

/* A collating value: single characters first, then the multi-character elements. (collel_t)-1 is none. */
typedef unsigned short collel_t;

/* Each of these four points at a list that belongs to the locale, and gives its length or -1. The list of
 * cclass also ends with a 0; a class that holds the character 0 lists it last, just before that end. */
int cclass(const char* __name, collel_t** __members);
int collorder(collel_t** __list);
int collequiv(collel_t __value, collel_t** __list);
int collrange(collel_t __start, collel_t __end, collel_t** __list);

collel_t maxcoll(void);
/* 0 for a single character, 1 for a multi-character element, -1 for neither. */
int ismccollel(collel_t __value);
/* Null unless the value is a multi-character element. */
char* colltostr(collel_t __value);
collel_t strtocoll(const char* __text);

/* Takes one collating element off the text. 0 at its end. */
collel_t getmccoll(char** __text);
collel_t getwmccoll(wchar_t** __text);

_QEL_END

#endif
