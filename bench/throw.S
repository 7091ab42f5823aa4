#include "cxx/common/compiled.h"

FRAME with_object, $object_table
        STATE   1
        call    *8(%ebp)
        RETURN
TABLE object_table, 1
        OBJECT  -28, destroy, 0

FRAME catch_int, $try_table
        TRY     1
        call    *8(%ebp)
        RETURN
1:      CALL1   __CatchMatch, $int_type
        CALL1   __CleanupCatch, $1
        RETURN
TABLE try_table, 1
        LANDING 1b, 0
int_type:
        .asciz  "i"
