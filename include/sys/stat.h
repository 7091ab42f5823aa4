/* File status and permissions. */
#ifndef _QEL_SYS_STAT_H
#define _QEL_SYS_STAT_H

#include <sys/types.h>

#define S_IEXEC 0x0040 /* a directory, or a name that ends in .com, .exe or .cmd */
#define S_IWRITE 0x0080
#define S_IREAD 0x0100
#define S_IFCHR 0x2000
#define S_IFDIR 0x4000
#define S_IFREG 0x8000
#define S_IFMT 0xF000

_QEL_BEGIN

struct stat {
  dev_t st_dev; /* the drive; A is 0 */
  ino_t st_ino;
  unsigned short st_mode;
  short st_nlink, st_uid, st_gid;
  dev_t st_rdev;
  off_t st_size;
  time_t st_atime, st_mtime, st_ctime;
};

typedef struct _StatInfo {
  dev_t st_dev;
  ino_t st_ino;
  unsigned short st_mode;
  short st_nlink, st_uid, st_gid;
  dev_t st_rdev;
  off_t st_size;
  double st_atime, st_mtime, st_ctime;
} _StatInfo;

int _stat(const char* __path, struct stat* __status);
int __stat(const char* __path, _StatInfo* __status);
/* These refuse a pipe. */
int _fstat(int __handle, struct stat* __status);
int __fstat(int __handle, _StatInfo* __status);

_QEL_END

#endif
