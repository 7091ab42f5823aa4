// long raw_system_call(number, a, b, c, d, e)
// long raw_read(number, handle, data, size, unsigned* result)
//
// The one place where the host blocks: a thread whose program counter is here is waiting for the kernel, and
// so is one in the kernel's entry that raw_system_call calls (see waits_for_kernel). That entry is the vDSO's
// where the kernel gives one, which on a 64-bit kernel is several times cheaper than int $0x80; kernel_entry
// says which, and leads to int $0x80 below until start-up has looked.
//
// raw_read stores the kernel's result through `result` as soon as the kernel is back, so that a signal which
// abandons the read after that finds the count of the bytes that it took. One that comes before the store
// finds the count in EAX, and the thread in the entry past the kernel or between raw_read_back and
// raw_read_kept (see holds_read_bytes).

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
        .size   raw_system_call, . - raw_system_call

        .globl  raw_read, raw_read_back, raw_read_kept
        .hidden raw_read, raw_read_back, raw_read_kept
        .type   raw_read, @function
raw_read:
        pushl   %ebx
        call    .Lprogram_counter
.Lread_here:
        pushl   kernel_entry - .Lread_here(%eax)
        movl    12(%esp), %eax
        movl    16(%esp), %ebx
        movl    20(%esp), %ecx
        movl    24(%esp), %edx
        call    *(%esp)
raw_read_back:
        movl    28(%esp), %ecx
        movl    %eax, (%ecx)
raw_read_kept:
        addl    $4, %esp
        popl    %ebx
        ret
        .size   raw_read, . - raw_read
raw_system_call_end:

        .data
        .globl  kernel_entry
        .hidden kernel_entry
        .type   kernel_entry, @object
        .p2align 2
kernel_entry:
        .long   interrupt_entry
        .size   kernel_entry, 4
