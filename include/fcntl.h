/* Flags for opening handles. The access must be exactly one of the first three. */
#ifndef _QEL_FCNTL_H
#define _QEL_FCNTL_H

#include <io.h>

#define O_WRONLY 0x0001
#define O_RDWR 0x0002
#define O_RDONLY 0x0004
#define O_APPEND 0x0008
#define O_NOINHERIT 0x0080
#define O_CREAT 0x0100
#define O_TRUNC 0x0200
#define O_EXCL 0x0400
#define O_TEXT 0x4000
#define O_BINARY 0x8000

#endif
