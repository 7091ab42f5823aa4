// long raw_system_call(number, a, b, c, d)
//
// The one place where the host blocks: a thread whose program counter is here is waiting for the kernel.

        .text
        .globl  raw_system_call, raw_system_call_end
        .hidden raw_system_call, raw_system_call_end
        .type   raw_system_call, @function
raw_system_call:
        pushl   %ebx
        pushl   %esi
        movl    12(%esp), %eax
        movl    16(%esp), %ebx
        movl    20(%esp), %ecx
        movl    24(%esp), %edx
        movl    28(%esp), %esi
        int     $0x80
        popl    %esi
        popl    %ebx
        ret
raw_system_call_end:
        .size   raw_system_call, . - raw_system_call
