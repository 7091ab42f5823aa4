// The floating-point constants that <math.h> names: quiet NaNs, infinities and a few plain values.
#include <math.h>

const double _dposqnan = __builtin_nan(""), _infinity = __builtin_inf();
const long double _ldposqnan = __builtin_nanl(""), _ldposinfi = __builtin_infl();
const float _fposqnan = __builtin_nanf(""), _fposinfi = __builtin_inff();
const float _fzero = 0, _fone = 1, _f2to63 = 0x1p63;

// Code built without position independence keeps the constants that it reads in its own data, where the
// loader moves them at start; declared so, the second name moves with the first and stays the same object.
extern "C" [[gnu::weak, gnu::alias("_ldposinfi")]] const long double _LHUGE_VAL;
