/* <new> without the namespace. */
#ifndef _QEL_NEW_H
#define _QEL_NEW_H
#ifdef __cplusplus

#include <new>

using std::__set_new_throws_exception;
using std::_set_mt_new_handler;
using std::bad_alloc;
using std::new_handler;
using std::nothrow;
using std::nothrow_t;
using std::set_new_handler;

#endif
#endif
