/* Classes and cases of single-byte characters. */
#ifndef _QEL_CTYPE_H
#define _QEL_CTYPE_H

#include <qel/base.h>

#define _CTYPE_XDIGIT 0x0001
#define _CTYPE_DIGIT 0x0002
#define _CTYPE_SPACE 0x0008
#define _CTYPE_PUNCT 0x0010
#define _CTYPE_CNTRL 0x0020
#define _CTYPE_LOWER 0x0040
#define _CTYPE_UPPER 0x0080
#define _CTYPE_ALPHA 0x0100
#define _CTYPE_GRAPH 0x0200
#define _CTYPE_PRINT 0x0400
#define _CTYPE_ALNUM 0x0800
#define _CTYPE_BLANK 0x1000

_QEL_BEGIN

/* The current locale's tables, valid from index -1 to 255. */
extern const unsigned short* _ctype;
extern const short *_toupptbl, *_tolowtbl;

int isalnum(int __c);
int isalpha(int __c);
int isblank(int __c);
int iscntrl(int __c);
int isdigit(int __c);
int isgraph(int __c);
int islower(int __c);
int isprint(int __c);
int ispunct(int __c);
int isspace(int __c);
int isupper(int __c);
int isxdigit(int __c);
int toupper(int __c);
int tolower(int __c);

_QEL_END

#ifndef __cplusplus
#define isalnum(c) (_ctype[(int)(c)] & _CTYPE_ALNUM)
#define isalpha(c) (_ctype[(int)(c)] & _CTYPE_ALPHA)
#define isblank(c) (_ctype[(int)(c)] & _CTYPE_BLANK)
#define iscntrl(c) (_ctype[(int)(c)] & _CTYPE_CNTRL)
#define isdigit(c) (_ctype[(int)(c)] & _CTYPE_DIGIT)
#define isgraph(c) (_ctype[(int)(c)] & _CTYPE_GRAPH)
#define islower(c) (_ctype[(int)(c)] & _CTYPE_LOWER)
#define isprint(c) (_ctype[(int)(c)] & _CTYPE_PRINT)
#define ispunct(c) (_ctype[(int)(c)] & _CTYPE_PUNCT)
#define isspace(c) (_ctype[(int)(c)] & _CTYPE_SPACE)
#define isupper(c) (_ctype[(int)(c)] & _CTYPE_UPPER)
#define isxdigit(c) (_ctype[(int)(c)] & _CTYPE_XDIGIT)
#define toupper(c) ((int)_toupptbl[(int)(c)])
#define tolower(c) ((int)_tolowtbl[(int)(c)])
#endif

#endif
