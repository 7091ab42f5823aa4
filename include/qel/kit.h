/* The three process-wide locks of the C++ library. A thread may take one that it already holds. */
#ifndef __QEL_KIT_H
#define __QEL_KIT_H
#ifdef __cplusplus

#include <qel/host.h>

#pragma GCC visibility push(default)

namespace std {

class _Lock {
 public:
  _Lock();
  ~_Lock();

  HostMutexSem handle;

 private:
  _Lock(const _Lock&);
};

extern _Lock _Mutex_Locales, _Mutex_Mallocs, _Mutex_Streams;

/* Holds one of them for a scope. */
class _Lockit {
 public:
  enum { _Locales, _Mallocs, _Streams };

  explicit _Lockit(int __kind);
  ~_Lockit();

 private:
  _Lockit(const _Lockit&);

  const HostMutexSem* __handle;
};

} /* namespace std */

#pragma GCC visibility pop

#endif
#endif
