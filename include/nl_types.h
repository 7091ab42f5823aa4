/* Message catalogues. */
#ifndef _QEL_NL_TYPES_H
#define _QEL_NL_TYPES_H

#include <qel/base.h>

#define NL_SETD 1
#define NL_CAT_LOCALE 1 /* catopen goes by the locale of LC_MESSAGES rather than by LANG */

_QEL_BEGIN

typedef struct _Catalogue* nl_catd;
/* An item of nl_langinfo. */
typedef int nl_item;

/* Gives (nl_catd)-1 when it fails. */
nl_catd catopen(const char* __name, int __flag);
/* The text is valid until the catalogue is closed. */
char* catgets(nl_catd __catalogue, int __set, int __number, const char* __default_text);
int catclose(nl_catd __catalogue);

_QEL_END

#endif
