// Where a program starts. The kernel has left argc on the stack, followed by the argument pointers.

        .text
        .globl  _start
        .type   _start, @function
_start:
        xorl    %ebp, %ebp              // ends every traceback
        popl    %eax
        movl    %esp, %edx
        andl    $-16, %esp
        subl    $8, %esp
        pushl   %edx
        pushl   %eax
        call    __qel_start
        .size   _start, . - _start
