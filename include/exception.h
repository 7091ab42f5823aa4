/* <exception> without the namespace, and the exception classes that are older than it. */
#ifndef _QEL_EXCEPTION_H
#define _QEL_EXCEPTION_H
#ifdef __cplusplus

#include <exception>

using std::_set_mt_terminate;
using std::_set_mt_unexpected;
using std::set_terminate;
using std::set_unexpected;
using std::terminate;
using std::terminate_handler;
using std::unexpected;
using std::unexpected_handler;

#pragma GCC visibility push(default)

/* Not related to std::exception. */
class exception : public __exception_base<0> {
  unsigned __reserved;

 public:
  explicit exception(const char* __message = 0) throw() : __exception_base<0>(__message), __reserved(0) {}
  virtual ~exception() throw();
};

class logic_error : public exception {
 public:
  explicit logic_error(const char* __message) throw() : exception(__message) {}
  virtual ~logic_error() throw();
};

#pragma GCC visibility pop

#endif
#endif
