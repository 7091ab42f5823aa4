/* Error numbers. strerror describes each of them. */
#ifndef _QEL_ERRNO_H
#define _QEL_ERRNO_H

#include <qel/base.h>

_QEL_BEGIN

int* _errno(void);
int* __doserrno(void);

_QEL_END

#define errno (*_errno())
#define _doserrno (*__doserrno()) /* the host's error number, when errno is ERT_HOSTERR */

#define EDOM 1
#define ERANGE 2
#define ERT_BADMODE 3
#define ERT_BADNAME 4
#define ERT_BUFMODE 7
#define ERT_STREAMERR 8
#define ERT_INUSE 9
#define ERT_NOTFOUND 10
#define ERT_BUFLATE 11
#define ERT_NULLSTREAM 12
#define ERT_NOMEM 13
#define ERT_BUFSIZE 14
#define ERT_EXISTS 16
#define ERT_NONAMES 17
#define ERT_NOSEEK 19
#define ERT_BADPOS 20
#define ERT_SEEKRANGE 22
#define ERT_NOENT 23
#define ERT_ACCESS 24
#define ERT_NOHANDLES 25
#define ERT_WRITETHENREAD 28
#define ERT_READEOF 29
#define ERT_NOTREAD 30
#define ERT_UNGETFULL 31
#define ERT_UNGETEOF 32
#define ERT_UNGETWRITE 33
#define ERT_NOCHILD 34
#define ERT_CHILDFAIL 35
#define ERT_INVAL 36
#define ERT_NOEXEC 37
#define ERT_NOPROC 38
#define ERT_MEMSTREAM 39
#define ERT_NOTWRITE 40
#define ERT_READTHENWRITE 41
#define ERT_BADHANDLE 43
#define ERT_XDEV 44
#define ERT_NOSPACE 45
#define ERT_MATH 46
#define ERT_NOMODULE 47
#define ERT_BIGSIZE 49
#define ERT_BLKLRECL 51
#define EILSEQ 52
#define ERT_OUTFULL 53
#define ERT_NOMSG 54
#define ERT_HOSTERR 60
#define ERT_NAMELEN 86

/* The customary names of those that have one. */
#define E2BIG ERT_OUTFULL
#define EACCES ERT_ACCESS
#define EAGAIN ERT_NOPROC
#define EBADF ERT_BADHANDLE
#define EBUSY ERT_INUSE
#define ECHILD ERT_NOCHILD
#define EEXIST ERT_EXISTS
#define EINVAL ERT_INVAL
#define EMFILE ERT_NOHANDLES
#define ENAMETOOLONG ERT_NAMELEN
#define ENOENT ERT_NOENT
#define ENOEXEC ERT_NOEXEC
#define ENOMEM ERT_NOMEM
#define ENOMSG ERT_NOMSG
#define ENOSPC ERT_NOSPACE
#define ESPIPE ERT_NOSEEK
#define EXDEV ERT_XDEV

#endif
