// long raw_system_call(number, a, b, c, d); a fifth argument is 0
//
// The one place where the host blocks: a thread whose program counter is here is waiting for the kernel.

        .text
        .globl  raw_system_call, raw_system_call_end
        .hidden raw_system_call, raw_system_call_end
        .type   raw_system_call, @function
raw_system_call:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    16(%esp), %eax
        movl    20(%esp), %ebx
        movl    24(%esp), %ecx
        movl    28(%esp), %edx
        movl    32(%esp), %esi
        xorl    %edi, %edi
        int     $0x80
        popl    %edi
        popl    %esi
        popl    %ebx
        ret
raw_system_call_end:
        .size   raw_system_call, . - raw_system_call
