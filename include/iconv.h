/* Conversion between code sets. */
#ifndef _QEL_ICONV_H
#define _QEL_ICONV_H

#include <qel/base.h>
#define __qel_need_size_t
#include <stddef.h>

_QEL_BEGIN

typedef struct ConverterObject* iconv_t;

/* (iconv_t)-1 on failure. */
iconv_t iconv_open(const char* __to, const char* __from);
/* Gives the number of irreversible conversions, or (size_t)-1. A null input asks for the initial state. */
size_t iconv(iconv_t __converter, char** __input, size_t* __input_left, char** __output,
             size_t* __output_left);
int iconv_close(iconv_t __converter);

/* Code-set names and their numeric identifiers. Unknown ones give 0 and null; the name is the caller's to
 * free. */
typedef int CCSID;
CCSID cstoccsid(const char* __name);
char* ccsidtocs(CCSID __id);

_QEL_END

#endif
