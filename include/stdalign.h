/* Alignment. */
#ifndef _QEL_STDALIGN_H
#define _QEL_STDALIGN_H

#ifndef __cplusplus
/* Gives C the short spellings that C++ has as keywords. */
#define alignas _Alignas
#define alignof _Alignof
#endif
#define __alignas_is_defined 1
#define __alignof_is_defined 1

#endif
