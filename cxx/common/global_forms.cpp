// For code that was compiled without namespaces. The .h headers name the functions of std instead, so that a
// program may also be using that namespace.
#include <qel/cxx.h>

#include <exception>
#include <new>

#pragma GCC visibility push(default)

using Handler = __qel_function;

void terminate() { std::terminate(); }
void unexpected() { std::unexpected(); }
Handler set_terminate(Handler handler) { return std::set_terminate(handler); }
Handler set_unexpected(Handler handler) { return std::set_unexpected(handler); }
Handler set_new_handler(Handler handler) { return std::set_new_handler(handler); }
Handler _set_mt_terminate(Handler handler) { return std::_set_mt_terminate(handler); }
Handler _set_mt_unexpected(Handler handler) { return std::_set_mt_unexpected(handler); }
Handler _set_mt_new_handler(Handler handler) { return std::_set_mt_new_handler(handler); }

#pragma GCC visibility pop
