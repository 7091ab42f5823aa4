/* Mathematics. */
#ifndef _QEL_MATH_H
#define _QEL_MATH_H

#include <qel/base.h>

#define HUGE_VAL (__builtin_huge_val())

_QEL_BEGIN

/* ---- Special values: quiet not-a-numbers, infinities, 0, 1 and 2 to the 63rd ---- */

extern const double _dposqnan, _infinity;
extern const long double _ldposqnan, _ldposinfi, _LHUGE_VAL;
extern const float _fposqnan, _fposinfi, _fzero, _fone, _f2to63;

_QEL_END

#endif
