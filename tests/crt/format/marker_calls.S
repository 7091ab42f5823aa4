// Calls as a compiler emits them when it passes arguments in registers and on the x87 stack. Each takes the
// entry to call and then that entry's arguments, and spoils the slots that the entry has to fill.

.macro  BEGIN name, bytes
        .text
        .globl  \name
\name:
        pushl   %ebp
        movl    %esp, %ebp
        .rept   \bytes / 4
        pushl   $-1
        .endr
.endm

// The marker's top byte means nothing.
.macro  FINISH pairs, count
        call    *8(%ebp)
        .byte   0xA9
        .long   0xFF000000 | \pairs << (24 - 2 * \count)
        leave
        ret
.endm

// (word, word, double)
BEGIN call_with_double, 16
        movl    12(%ebp), %eax
        movl    16(%ebp), %edx
        fldl    20(%ebp)
FINISH 0b010110, 3

// (word, word, word)
BEGIN call_with_words, 12
        movl    12(%ebp), %eax
        movl    16(%ebp), %edx
        movl    20(%ebp), %ecx
FINISH 0b010101, 3

// (word, word, long double, word in its slot, double, word, word in its slot)
BEGIN call_with_everything, 44
        movl    36(%ebp), %eax
        movl    %eax, 24(%esp)
        movl    52(%ebp), %eax
        movl    %eax, 40(%esp)
        movl    12(%ebp), %eax
        movl    16(%ebp), %edx
        movl    48(%ebp), %ecx
        fldl    40(%ebp)
        fldt    20(%ebp)
FINISH 0b010111001001, 6

        .section .note.GNU-stack, "", @progbits
