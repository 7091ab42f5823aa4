#include "core/asm.h"

// A compiler that passes arguments of a variadic function in registers or on the x87 stack reserves their
// stack slots all the same, and follows the call with `test $marker, %eax`. From bit 23 downwards, each pair
// of the marker's bits describes one parameter:
//
//   00  4 bytes, already in the slot       10  a double on top of the x87 stack; 8 bytes
//   01  the next of EAX, EDX and ECX       11  a long double on top of the x87 stack; 16 bytes

// Fills the slots. Called first thing by an entry, with the registers as that received them.
INTERNAL store_marked_arguments
        pushl   %ecx
        pushl   %edx
        pushl   %eax
        movl    %esp, %ecx              // the next register
        pushl   %ebx
        leal    24(%esp), %edx          // the next slot
        movl    -4(%edx), %eax
        movl    1(%eax), %ebx
        shll    $8, %ebx                // the pairs that are left, from the top
.Lnext:
        addl    %ebx, %ebx
        jc      .Lfloating
        jz      .Ldone
        addl    %ebx, %ebx
        jnc     .Lword
        movl    (%ecx), %eax
        movl    %eax, (%edx)
        addl    $4, %ecx
.Lword:
        addl    $4, %edx
        jmp     .Lnext
.Lfloating:
        addl    %ebx, %ebx
        jc      .Llong_double
        fstpl   (%edx)
        addl    $8, %edx
        jmp     .Lnext
.Llong_double:
        fstpt   (%edx)
        addl    $16, %edx
        jmp     .Lnext
.Ldone:
        popl    %ebx
        addl    $12, %esp
        ret
END store_marked_arguments
