// void call_on_stack(uintptr_t top, void (*function)(void*, uintptr_t), void* argument)
//
// Calls function(argument, left) with the stack pointer below `top`, aligned as the i386 ABI has it at a call,
// and comes back on the caller's stack. `left` is the stack pointer that the call leaves: on the fault stack,
// everything from there up belongs to the delivery that switched (see deliver_on_interrupted_stack).

        .text
        .globl  call_on_stack
        .hidden call_on_stack
        .type   call_on_stack, @function
call_on_stack:
        pushl   %ebp
        movl    %esp, %ebp
        movl    8(%ebp), %esp
        andl    $-16, %esp
        subl    $8, %esp
        pushl   %ebp
        pushl   16(%ebp)
        call    *12(%ebp)
        movl    %ebp, %esp
        popl    %ebp
        ret
        .size   call_on_stack, . - call_on_stack
