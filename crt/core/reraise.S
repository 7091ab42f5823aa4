#include "core/asm.h"

// A guarded function that held a signal back returns here. Its result, in EDX:EAX or on the x87 stack, is
// kept while the signal is raised.
#define X87_IMAGE 108

INTERNAL reraise_stub
        pushl   $0                      // becomes the return address
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %eax
        pushl   %edx
        subl    $X87_IMAGE, %esp
        andl    $-16, %esp
        fnsave  (%esp)
        fldcw   (%esp)
        call    _raise_deferred
        movl    %eax, 4(%ebp)
        frstor  (%esp)
        movl    -4(%ebp), %eax
        movl    -8(%ebp), %edx
        leave
        ret
END reraise_stub
