/* Classes and cases of wide characters. */
#ifndef _QEL_WCTYPE_H
#define _QEL_WCTYPE_H

#include <qel/base.h>

/* Lets a program classify and convert wide characters, by direct calls or through a class or
   mapping looked up by name; WEOF must keep the same text as in wchar.h, since a program may
   include both. */
#define WEOF (-1)

_QEL_BEGIN

#ifndef _QEL_WINT_T
#define _QEL_WINT_T
typedef __qel_wint wint_t;
#endif
typedef unsigned wctype_t;
struct CtypeObject;
/* A mapping is a function pointer, so wctrans gives null for a name it does not know. */
typedef wint_t (*wctrans_t)(const struct CtypeObject*, wint_t);

int iswalnum(wint_t __c);
int iswalpha(wint_t __c);
int iswblank(wint_t __c);
int iswcntrl(wint_t __c);
int iswdigit(wint_t __c);
int iswgraph(wint_t __c);
int iswlower(wint_t __c);
int iswprint(wint_t __c);
int iswpunct(wint_t __c);
int iswspace(wint_t __c);
int iswupper(wint_t __c);
int iswxdigit(wint_t __c);
wctype_t wctype(const char* __name);
int iswctype(wint_t __c, wctype_t __type);

wint_t towupper(wint_t __c);
wint_t towlower(wint_t __c);
wctrans_t wctrans(const char* __name);
wint_t towctrans(wint_t __c, wctrans_t __transform);

_QEL_END

#endif
