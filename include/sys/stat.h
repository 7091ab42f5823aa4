/* File status and permissions. */
#ifndef _QEL_SYS_STAT_H
#define _QEL_SYS_STAT_H

#define S_IWRITE 0x0080
#define S_IREAD 0x0100

#endif
