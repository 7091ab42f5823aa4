/* <typeinfo>, and the exception classes that are older than its namespace. */
#ifndef _QEL_TYPEINFO_H
#define _QEL_TYPEINFO_H
#ifdef __cplusplus

#include <exception.h>

#include <typeinfo>

#pragma GCC visibility push(default)

class bad_cast : public logic_error {
 public:
  bad_cast() throw() : logic_error("bad_cast") {}
  virtual ~bad_cast() throw();
};

class bad_typeid : public logic_error {
 public:
  bad_typeid() throw() : logic_error("bad_typeid") {}
  virtual ~bad_typeid() throw();
};

#pragma GCC visibility pop

#endif
#endif
