/* Sharing modes of _sopen: what others may not do while the handle is open. */
#ifndef _QEL_SHARE_H
#define _QEL_SHARE_H

#define SH_DENYRW 0x10
#define SH_DENYWR 0x20
#define SH_DENYRD 0x30
#define SH_DENYNO 0x40

#endif
