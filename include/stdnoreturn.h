/* Functions that do not return. */
#ifndef _QEL_STDNORETURN_H
#define _QEL_STDNORETURN_H

#ifndef __cplusplus
#define noreturn _Noreturn
#endif

#endif
