// The exported data, with the storage of the standard streams.
#include <iostream.h>
#include <qel/stream_data.h>

const char *const _NAN_STR = "NAN", *const _INF_STR = "INF", *const _INFINITY_STR = "INFINITY";
const char *const _LC_NAN_STR = "nan", *const _LC_INF_STR = "inf", *const _LC_INFINITY_STR = "infinity";
const int _NAN_LEN = 3, _INF_LEN = 3, _INFINITY_LEN = 8;

const unsigned _IEEE_LDBL_INF_MASK = 0x80000000, _IEEE_DBL_INF_MASK = 0x000FFFFF;

int Iostream_irtllock_dummy_variable;

// Bare bytes under the streams' names, so that the compiler adds no constructor call: Iostream_init builds
// each stream exactly once, and nothing has to survive a second construction.
#pragma GCC visibility push(default)
alignas(istream_withassign) char cin_storage[sizeof cin] asm("cin");
alignas(ostream_withassign) char cout_storage[sizeof cout] asm("cout");
alignas(ostream_withassign) char cerr_storage[sizeof cerr] asm("cerr");
alignas(ostream_withassign) char clog_storage[sizeof clog] asm("clog");
#pragma GCC visibility pop
