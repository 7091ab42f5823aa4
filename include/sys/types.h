/* The types of a file's status. */
#ifndef _QEL_SYS_TYPES_H
#define _QEL_SYS_TYPES_H

#include <time.h>

typedef short dev_t;
typedef unsigned short ino_t;
typedef long off_t;

#endif
