/* Counting locks. They are not recursive. */
#ifndef __QEL_LOCK_H
#define __QEL_LOCK_H

#include <qel/base.h>

_QEL_BEGIN

typedef struct _CrtSem {
  int count;      /* requests not yet released, less the number of owners allowed; above 0, the waiters */
  int wake_taken; /* wake-ups claimed, less wake-ups posted; below 0, one is there for the taking */
  unsigned event;
  int shared_flag, private_flag;
} _CrtSem;

enum { _SEM_OK, _SEM_ERROR, _SEM_TIMEOUT, _SEM_INTERRUPTED };

int _SemCreate(_CrtSem* __lock, int __owners);
/* For a lock in shared memory; the other processes call _SemOpen. */
int _SemSharedCreate(_CrtSem* __lock, int __owners);
int _SemOpen(_CrtSem* __lock);
int _SemClose(_CrtSem* __lock);
/* -1 waits without limit. */
int _SemRequest(_CrtSem* __lock, long __milliseconds);
int _SemRelease(_CrtSem* __lock);

_QEL_END

#endif
