/* Linear search. qsort and bsearch come with it, from <stdlib.h>. */
#ifndef _QEL_SEARCH_H
#define _QEL_SEARCH_H

#include <stdlib.h>

_QEL_BEGIN

void* _lfind(const void* __key, const void* __base, size_t* __count, size_t __size,
             int (*__compare)(const void*, const void*));
/* Appends the key when it is missing; the array must have room for it. */
void* _lsearch(const void* __key, void* __base, size_t* __count, size_t __size,
               int (*__compare)(const void*, const void*));

_QEL_END

#endif
