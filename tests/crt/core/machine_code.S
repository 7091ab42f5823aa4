// What a code generator would emit: calls of the stack probes, a thunk, and a 16-bit procedure.

        .text
// int call_probe(void (*probe)(void), int size): how far the stack pointer fell, or -1 if a register changed.
        .globl  call_probe
call_probe:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        movl    $1, %eax
        movl    $2, %ebx
        movl    $3, %ecx
        movl    $4, %edx
        pushl   12(%ebp)
        call    *8(%ebp)
        imull   $10, %eax
        addl    %ebx, %eax
        imull   $10, %eax
        addl    %ecx, %eax
        imull   $10, %eax
        addl    %edx, %eax
        cmpl    $1234, %eax
        movl    $-1, %eax
        jne     1f
        leal    -4(%ebp), %eax
        subl    %esp, %eax
1:      movl    -4(%ebp), %ebx
        leave
        ret

// unsigned call_far(unsigned target, unsigned far_pointer, int word, unsigned stack_offset)
// First lowers the stack to that offset within a tile.
        .globl  call_far
call_far:
        pushl   %ebp
        movl    %esp, %ebp
        leal    -0x10000(%esp), %eax
        movw    20(%ebp), %ax
        movl    %eax, %esp
        pushl   16(%ebp)
        pushl   12(%ebp)
        pushl   8(%ebp)
        call    thunk
        leave
        ret

thunk:  pushl   %ebp
        movl    %esp, %ebp
        subl    $40 + 6, %esp
        movl    16(%ebp), %eax
        movw    %ax, (%esp)
        movl    12(%ebp), %eax
        movl    %eax, 2(%esp)
        pushl   $6
        pushl   $1024
        call    __KRTThunkProlog
        movl    8(%ebp), %eax
        movl    %eax, (%esp)
        call    __KRT3216
        movl    -4(%ebp), %esp
        addl    $40, %esp
        popl    %ebp
        ret

// long far pascal scale(unsigned far* value, unsigned factor): waits until *value is not 0, adds 1 to it and
// gives its old value times the factor, by way of 900 bytes of stack reached through DS.
        .p2align 7
        .globl  scale16
        .code16
scale16:
        pushw   %bp
        movw    %sp, %bp
        subw    $900, %sp
        jc      2f                      // the stack wrapped round its tile
        movw    %sp, %bx
        movw    6(%bp), %ax
        movw    %ax, (%bx)
        lesw    8(%bp), %bx
1:      movw    %es:(%bx), %ax
        testw   %ax, %ax
        jz      1b
        incw    %es:(%bx)
        mulw    -900(%bp)
2:      leavew
        lretw   $6
        .code32

        .section .note.GNU-stack, "", @progbits
