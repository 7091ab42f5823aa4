// Functions as a compiler would emit them. frames.h says what each stands for.
#include "compiled.h"

FRAME try_catch, $try_table
        TRY     1
        call    *8(%ebp)
        xorl    %eax, %eax
        RETURN
1:      CALL1   __CatchMatch, 12(%ebp)
        testl   %eax, %eax
        jz      2f
        CALL1   *16(%ebp), %eax
        CALL1   __CleanupCatch, $1
        leal    -72(%ebp), %eax         // the stack must be the try block's again
        cmpl    %eax, %esp
        sete    %al
        RETURN
2:      CATCH_ALL
        CALL1   __ReThrow, $1
TABLE try_table, 1
        LANDING 1b, 0

FRAME nested_tries, $nested_table
        TRY     2
        call    *8(%ebp)
        RETURN
1:      CALL1   __CatchMatch, 12(%ebp)
        testl   %eax, %eax
        jz      2f
        call    *16(%ebp)
2:      CALL1   __ReThrow, $1
3:      CATCH_ALL
        CALL1   note, $'O'
        CALL1   __CleanupCatch, $1
        RETURN
TABLE nested_table, 2
        LANDING 3b, 0
        LANDING 1b, 1

FRAME with_table, 8(%ebp), 16(%ebp), 20(%ebp)
        movl    12(%ebp), %eax
        movb    %al, -64(%ebp)
        call    *24(%ebp)
        RETURN

FRAME with_object, $object_table
        STATE   1
        call    *12(%ebp)
        RETURN
TABLE object_table, 1
        OBJECT  8, destroy, 0
