/* Directories and drives. Drive A is 1. */
#ifndef _QEL_DIRECT_H
#define _QEL_DIRECT_H

#include <qel/base.h>

_QEL_BEGIN

int _mkdir(const char* __path);
int _rmdir(const char* __path);
/* A path on another drive sets that drive's current directory, and leaves the current drive alone. */
int _chdir(const char* __path);
/* A null buffer asks for one from malloc, of at least `size` bytes. */
char* _getcwd(char* __buffer, int __size);
char* _getdcwd(int __drive, char* __buffer, int __size);

int _getdrive(void);
int _chdrive(int __drive);

_QEL_END

#endif
