/* The boolean type. */
#ifndef _QEL_STDBOOL_H
#define _QEL_STDBOOL_H

#ifndef __cplusplus
/* Gives C the names that C++ has as keywords. */
#define bool _Bool
#define true 1
#define false 0
#endif
#define __bool_true_false_are_defined 1

#endif
