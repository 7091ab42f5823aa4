#include <math.h>

const double _dposqnan = __builtin_nan(""), _infinity = __builtin_inf();
const long double _ldposqnan = __builtin_nanl(""), _ldposinfi = __builtin_infl();
const float _fposqnan = __builtin_nanf(""), _fposinfi = __builtin_inff();
const float _fzero = 0, _fone = 1, _f2to63 = 0x1p63;

// A program that reads both names gets its own copy of them; declared so, the two stay one object there.
extern "C" [[gnu::weak, gnu::alias("_ldposinfi")]] const long double _LHUGE_VAL;
