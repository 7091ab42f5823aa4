// long raw_system_call(number, a, b, c, d, e)
//
// The one place where the host blocks: a thread whose program counter is here is waiting for the kernel, and
// so is one in the kernel's entry that this calls (see waits_for_kernel). That entry is the vDSO's where the
// kernel gives one, which on a 64-bit kernel is several times cheaper than int $0x80; kernel_entry says
// which, and leads to int $0x80 below until start-up has looked.

        .text
        .globl  raw_system_call, raw_system_call_end
        .hidden raw_system_call, raw_system_call_end
        .type   raw_system_call, @function
raw_system_call:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        call    .Lprogram_counter
.Lhere: pushl   kernel_entry - .Lhere(%eax)
        movl    20(%esp), %eax
        movl    24(%esp), %ebx
        movl    28(%esp), %ecx
        movl    32(%esp), %edx
        movl    36(%esp), %esi
        movl    40(%esp), %edi
        call    *(%esp)
        addl    $4, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        ret
.Lprogram_counter:
        movl    (%esp), %eax
        ret
interrupt_entry:
        int     $0x80
        ret
raw_system_call_end:
        .size   raw_system_call, . - raw_system_call

        .data
        .globl  kernel_entry
        .hidden kernel_entry
        .type   kernel_entry, @object
        .p2align 2
kernel_entry:
        .long   interrupt_entry
        .size   kernel_entry, 4
