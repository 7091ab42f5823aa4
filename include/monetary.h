/* Amounts of money as text. */
#ifndef _QEL_MONETARY_H
#define _QEL_MONETARY_H

#include <qel/base.h>
#define __qel_need_size_t
#include <stddef.h>

_QEL_BEGIN

typedef int ssize_t;

/* The amounts are doubles. Gives the length, or -1 when the text and its terminator do not fit. */
ssize_t strfmon(char* __buffer, size_t __size, const char* __format, ...);

_QEL_END

#endif
