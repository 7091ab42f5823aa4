// The changes of stack and frame that exception handling needs. dispatch.cpp explains the protocol.
#include "core/asm.h"

// void __RestoreRegsAndJump(landing, frame, __DispatcherContext** slot), with its arguments in registers.
// Returns only through __resume_dispatch. What it pushes is the __DispatcherContext.
EXPORT __RestoreRegsAndJump
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        LOAD_CHAIN %ebx
        pushl   %ebx
        pushl   %ebp
        movl    %esp, (%ecx)
        subl    $4, %esp
        andl    $-16, %esp
        movl    %edx, %ebp
        jmp     *%eax
END __RestoreRegsAndJump

// void __resume_dispatch(__DispatcherContext*), with its argument in EAX.
INTERNAL __resume_dispatch
        movl    %eax, %esp
        popl    %ebp
        addl    $4, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        ret
END __resume_dispatch

// Pushes a Continuation for __end_catch, which returns only when the clause has no exception.
EXPORT __CleanupCatch
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        pushl   $0
        movl    %esp, %edx
        call    __end_catch
        addl    $20, %esp
        ret
END __CleanupCatch

// void __continue_after_catch(Continuation*)
INTERNAL __continue_after_catch
        movl    4(%esp), %eax
        movl    4(%eax), %ebp
        movl    8(%eax), %edi
        movl    12(%eax), %esi
        movl    16(%eax), %ebx
        movl    20(%eax), %ecx
        movl    (%eax), %esp
        jmp     *%ecx
END __continue_after_catch

EXPORT __get_frame_ptr
        movl    %ebp, %eax
        ret
END __get_frame_ptr

EXPORT __set_frame_ptr
        movl    %eax, %ebp
        ret
END __set_frame_ptr
