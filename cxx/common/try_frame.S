// void __run_in_try(body, body_data, landing, landing_data): a frame with one try block. See try.h.
#include "core/asm.h"

#define REGISTRATION -8
#define SAVED_EBX -16
#define SAVED_ESI -20
#define SAVED_EDI -24
#define STATE_BLOCK -44
#define TRY_STATE 1

INTERNAL __run_in_try
        pushl   %ebp
        movl    %esp, %ebp
        LOAD_GOT %eax
        movl    HostThread@gotntpoff(%eax), %ecx
        pushl   _Exception_CPP@GOT(%eax)
        pushl   %gs:(%ecx)
        pushl   $STATE_BLOCK
        pushl   %ebx
        pushl   %esi
        pushl   %edi

        pushl   $0                      // no virtual bases,
        pushl   $0                      // and no `this`
        leal    table@GOTOFF(%eax), %eax
        pushl   %eax
        pushl   $0
        pushl   $TRY_STATE
        movl    %esp, STATE_BLOCK + 4(%ebp)
        leal    REGISTRATION(%ebp), %eax
        movl    %eax, %gs:(%ecx)

        subl    $8, %esp
        pushl   12(%ebp)
        call    *8(%ebp)

.Lleave:
        LOAD_GOT %ecx
        movl    HostThread@gotntpoff(%ecx), %ecx
        movl    REGISTRATION(%ebp), %eax
        movl    %eax, %gs:(%ecx)
        leave
        ret

.Llanding:
        subl    $12, %esp
        pushl   20(%ebp)
        call    *16(%ebp)
        movl    $TRY_STATE, %eax
        call    __CleanupCatch
        movl    SAVED_EBX(%ebp), %ebx
        movl    SAVED_ESI(%ebp), %esi
        movl    SAVED_EDI(%ebp), %edi
        jmp     .Lleave
END __run_in_try

        .section .data.rel.ro, "aw"
        .p2align 2
table:  .long   0xbeefdead, 1
        .long   0, .Llanding, -1, 0, 0
