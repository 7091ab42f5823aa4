#include "core/asm.h"

// The fields of jmp_buf.
#define EBP 0
#define EIP 4
#define ESP 8
#define EBX 12
#define ESI 16
#define EDI 20
#define CHAIN 24
#define CONTROL_WORD 28

EXPORT setjmp
        movl    4(%esp), %eax
        movl    %ebp, EBP(%eax)
        movl    (%esp), %ecx
        movl    %ecx, EIP(%eax)
        leal    4(%esp), %ecx
        movl    %ecx, ESP(%eax)
        movl    %ebx, EBX(%eax)
        movl    %esi, ESI(%eax)
        movl    %edi, EDI(%eax)
        LOAD_CHAIN %ecx
        movl    %ecx, CHAIN(%eax)
        fnstcw  CONTROL_WORD(%eax)
        xorl    %eax, %eax
        ret
END setjmp

// void resume_jump(struct { jmp_buf* context; int value; }*)
INTERNAL resume_jump
        movl    4(%esp), %eax
        movl    (%eax), %edx
        movl    4(%eax), %eax
        fninit
        fldcw   CONTROL_WORD(%edx)
        movl    EIP(%edx), %ecx
        movl    EBX(%edx), %ebx
        movl    ESI(%edx), %esi
        movl    EDI(%edx), %edi
        movl    EBP(%edx), %ebp
        movl    ESP(%edx), %esp
        jmp     *%ecx
END resume_jump
