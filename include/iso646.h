/* Operators spelled as words. */
#ifndef _QEL_ISO646_H
#define _QEL_ISO646_H

#ifndef __cplusplus
/* For C alone: C++ has these words built in as operators. */
#define and &&
#define and_eq &=
#define bitand &
#define bitor |
#define compl ~
#define not !
#define not_eq !=
#define or ||
#define or_eq |=
#define xor ^
#define xor_eq ^=
#endif

#endif
