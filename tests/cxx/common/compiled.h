// The tests' stand-in for a compiler, in assembly. It shares nothing with the library's own frames.
// clang-format off

.macro  SET_CHAIN value
        movl    HostThread@indntpoff, %ecx
        movl    \value, %gs:(%ecx)
.endm

// Arguments start at 8(%ebp). The state block is at -64(%ebp), and -44 to -25 are free for locals.
.macro  FRAME name, table, self=$0, skip_virtual_bases=$0
        .text
        .globl  \name
\name:  pushl   %ebp
        movl    %esp, %ebp
        movl    HostThread@indntpoff, %ecx
        pushl   $_Exception_CPP
        pushl   %gs:(%ecx)
        pushl   $-64
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        leal    -72(%ebp), %esp
        movl    $0, -64(%ebp)
        pushl   \table
        popl    -56(%ebp)
        pushl   \self
        popl    -52(%ebp)
        pushl   \skip_virtual_bases
        popl    -48(%ebp)
        leal    -8(%ebp), %eax
        SET_CHAIN %eax
.endm

.macro  RETURN
        movl    -8(%ebp), %edx
        SET_CHAIN %edx
        movl    -16(%ebp), %ebx
        movl    -20(%ebp), %esi
        movl    -24(%ebp), %edi
        leave
        ret
.endm

.macro  STATE number
        movb    $\number, -64(%ebp)
.endm

.macro  TRY number
        movl    %esp, -60(%ebp)
        STATE   \number
.endm

// A call with one argument, in its register and in its slot.
.macro  CALL1 function, argument
        movl    \argument, %eax
        pushl   %eax
        call    \function
        addl    $4, %esp
.endm

.macro  CATCH_ALL
        CALL1   _ZSt26__setUncaughtExceptionFlagb, $0
.endm

.macro  TABLE name, count
        .data
\name:  .long   0xbeefdead, \count
.endm

.macro  OBJECT offset, destructor, next
        .long   \offset, \destructor, 1, 0
        .short  0, \next
.endm

.macro  LANDING address, next
        .long   0, \address, -1, 0
        .short  0, \next
.endm
