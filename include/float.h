/* Properties of the floating types, and control of the x87. */
#ifndef _QEL_FLOAT_H
#define _QEL_FLOAT_H

#include <qel/base.h>

#define FLT_RADIX 2
#define FLT_ROUNDS ((int)(0x2D >> (_control87(0, 0) >> 9 & 6) & 3))
#ifdef _QEL_C99_NAMES
#define FLT_EVAL_METHOD __FLT_EVAL_METHOD__
#define DECIMAL_DIG __DECIMAL_DIG__
#endif

#define FLT_MANT_DIG __FLT_MANT_DIG__
#define FLT_DIG __FLT_DIG__
#define FLT_MIN_EXP __FLT_MIN_EXP__
#define FLT_MIN_10_EXP __FLT_MIN_10_EXP__
#define FLT_MAX_EXP __FLT_MAX_EXP__
#define FLT_MAX_10_EXP __FLT_MAX_10_EXP__
#define FLT_MAX __FLT_MAX__
#define FLT_EPSILON __FLT_EPSILON__
#define FLT_MIN __FLT_MIN__

#define DBL_MANT_DIG __DBL_MANT_DIG__
#define DBL_DIG __DBL_DIG__
#define DBL_MIN_EXP __DBL_MIN_EXP__
#define DBL_MIN_10_EXP __DBL_MIN_10_EXP__
#define DBL_MAX_EXP __DBL_MAX_EXP__
#define DBL_MAX_10_EXP __DBL_MAX_10_EXP__
#define DBL_MAX __DBL_MAX__
#define DBL_EPSILON __DBL_EPSILON__
#define DBL_MIN __DBL_MIN__

#define LDBL_MANT_DIG __LDBL_MANT_DIG__
#define LDBL_DIG __LDBL_DIG__
#define LDBL_MIN_EXP __LDBL_MIN_EXP__
#define LDBL_MIN_10_EXP __LDBL_MIN_10_EXP__
#define LDBL_MAX_EXP __LDBL_MAX_EXP__
#define LDBL_MAX_10_EXP __LDBL_MAX_10_EXP__
#define LDBL_MAX __LDBL_MAX__
#define LDBL_EPSILON __LDBL_EPSILON__
#define LDBL_MIN __LDBL_MIN__

/* Those that ISO C took for itself in 2011. */
#if defined _QEL_EXTENSIONS || (defined __STDC_VERSION__ && __STDC_VERSION__ >= 201112L)
#define FLT_DECIMAL_DIG __FLT_DECIMAL_DIG__
#define DBL_DECIMAL_DIG __DBL_DECIMAL_DIG__
#define LDBL_DECIMAL_DIG __LDBL_DECIMAL_DIG__
#define FLT_TRUE_MIN __FLT_DENORM_MIN__
#define DBL_TRUE_MIN __DBL_DENORM_MIN__
#define LDBL_TRUE_MIN __LDBL_DENORM_MIN__
#endif

#ifdef _QEL_EXTENSIONS
/* Fields of the control word. A status flag has the position of its exception's mask. */
#define MCW_EM 0x003F
#define EM_INVALID 0x0001
#define EM_DENORMAL 0x0002
#define EM_ZERODIVIDE 0x0004
#define EM_OVERFLOW 0x0008
#define EM_UNDERFLOW 0x0010
#define EM_INEXACT 0x0020
#define MCW_PC 0x0300
#define PC_24 0x0000
#define PC_53 0x0200
#define PC_64 0x0300
#define MCW_RC 0x0C00
#define RC_NEAR 0x0000
#define RC_DOWN 0x0400
#define RC_UP 0x0800
#define RC_CHOP 0x0C00
#define CW_DEFAULT 0x037F
#endif

_QEL_BEGIN

void _fpreset(void);
void _fpninit(void);
/* Gives the control word as it was. */
unsigned _control87(unsigned __bits, unsigned __mask);
unsigned _status87(void);
unsigned _clear87(void);

_QEL_END

#endif
