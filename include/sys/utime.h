/* Setting a file's times. */
#ifndef _QEL_SYS_UTIME_H
#define _QEL_SYS_UTIME_H

#include <time.h>

_QEL_BEGIN

struct utimbuf {
  time_t actime, modtime; /* of the last access and of the last change */
};

struct __utimbuf {
  double actime, modtime;
};

/* A null record stands for now. A file keeps even seconds from 1980 on, and must be writable. */
int _utime(const char* __path, const struct utimbuf* __times);
int __utime(const char* __path, const struct __utimbuf* __times);

_QEL_END

#endif
