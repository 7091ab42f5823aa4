/* Data that the classic streams export for compiled code. */
#ifndef __QEL_STREAM_DATA_H
#define __QEL_STREAM_DATA_H

#include <qel/base.h>

_QEL_BEGIN

extern const char *const _NAN_STR, *const _INF_STR, *const _INFINITY_STR;
extern const char *const _LC_NAN_STR, *const _LC_INF_STR, *const _LC_INFINITY_STR;
extern const int _NAN_LEN, _INF_LEN, _INFINITY_LEN;

/* For the upper word of a significand: its value in a long double's infinity, and its bits in a double. */
extern const unsigned _IEEE_LDBL_INF_MASK, _IEEE_DBL_INF_MASK;

extern int Iostream_irtllock_dummy_variable;

_QEL_END

#endif
