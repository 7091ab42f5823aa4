#include "core/asm.h"

// Calls from 32-bit code to 16-bit far procedures. The compiler's thunk looks like this:
//
//      pushl   %ebp
//      movl    %esp, %ebp
//      subl    $SAVE_AREA + ARG_BYTES, %esp    // SAVE_AREA is 40; ARG_BYTES is even
//      ...                                     // fill the argument block at (%esp)
//      pushl   $ARG_BYTES
//      pushl   $NEEDED                         // the callee's stack, the block and 16 bytes more
//      call    __KRTThunkProlog                // removes NEEDED; may move the rest to the next tile
//      movl    TARGET, (%esp)                  // 16:16
//      call    __KRT3216                       // the result is in EAX
//      movl    -4(%ebp), %esp                  // or just: leave
//
// The callee preserves BP, SI and DI, and may or may not remove its arguments.

// The save area, from the thunk's frame pointer.
#define ABOVE_ARGUMENTS -4
#define RETURN_ADDRESS -8
#define SAVED_EBX -12
#define SAVED_ESI -16
#define SAVED_EDI -20
#define SAVED_DS -22
#define SAVED_ES -24
#define SAVED_FS -26
#define SAVED_GS -28
#define SAVED_ESP -32
#define WAY_BACK -40                    // a 16:32 pointer

#define PAGE 4096
#define CALL_WORDS 12                   // the return address, NEEDED and ARG_BYTES

// Touches every page from the stack pointer's down to that of `lowest`.
.macro  TOUCH_DOWN_TO lowest, scratch
        movl    %esp, \scratch
1:      andl    $-PAGE, \scratch
        testb   %al, (\scratch)
        cmpl    \lowest, \scratch
        leal    -1(\scratch), \scratch
        ja      1b
.endm

EXPORT __KRTThunkProlog
        movl    %ebx, SAVED_EBX(%ebp)   // the save area is free until __KRT3216 runs
        movl    %esi, SAVED_ESI(%ebp)
        movl    %edi, SAVED_EDI(%ebp)
        movl    %ecx, RETURN_ADDRESS(%ebp)
        movl    8(%esp), %ecx
        addl    $CALL_WORDS, %ecx
        leal    (%esp,%ecx), %ebx
        movl    %ebx, ABOVE_ARGUMENTS(%ebp)

        leal    -1(%ebx), %edi
        movzwl  %di, %esi
        cmpl    4(%esp), %esi
        jae     2f
        subl    %esi, %edi              // too little of this tile is left: go on at the top of the next
        movl    %edi, %ebx
        subl    %ecx, %edi
        TOUCH_DOWN_TO %edi, %esi
        movl    %esp, %esi
        movl    %edi, %esp
        shrl    %ecx
        rep movsw

2:      subl    4(%esp), %ebx
        TOUCH_DOWN_TO %ebx, %esi
        movl    SAVED_EBX(%ebp), %ebx
        movl    SAVED_ESI(%ebp), %esi
        movl    SAVED_EDI(%ebp), %edi
        movl    RETURN_ADDRESS(%ebp), %ecx
        ret     $4
END __KRTThunkProlog

// Returns with the target removed. The upper half of ESP keeps its flat value throughout.
EXPORT __KRT3216
        popl    RETURN_ADDRESS(%ebp)
        movl    %ebx, SAVED_EBX(%ebp)
        movl    %esi, SAVED_ESI(%ebp)
        movl    %edi, SAVED_EDI(%ebp)
        movw    %ds, SAVED_DS(%ebp)
        movw    %es, SAVED_ES(%ebp)
        movw    %fs, SAVED_FS(%ebp)
        movw    %gs, SAVED_GS(%ebp)
        popl    %edi                    // the target
        movl    %esp, SAVED_ESP(%ebp)

        LOAD_GOT %ebx
        leal    .Lback@GOTOFF(%ebx), %eax
        movl    %eax, WAY_BACK(%ebp)
        movw    %cs, WAY_BACK + 4(%ebp)
        leal    gateway@GOTOFF(%ebx), %eax
        pushl   %eax
        call    *HostCodeToSelector@GOT(%ebx)
        movl    %eax, %esi
        leal    -4(%esp), %eax          // in the tile that the callee will use, even with no arguments
        movl    %eax, (%esp)
        call    *HostFlatToSelector@GOT(%ebx)
        shrl    $16, %eax

        movl    %esi, (%esp)
        movl    %edi, %ecx
        movl    %ebp, %edi              // DI:BP is the frame and SI the flat selector, for the way back
        shrl    $16, %edi
        movl    %ss, %esi
        lretw
.Lback:
        movw    SAVED_DS(%ebp), %ds
        movw    SAVED_ES(%ebp), %es
        movw    SAVED_FS(%ebp), %fs
        movw    SAVED_GS(%ebp), %gs
        shll    $16, %edx
        movw    %ax, %dx
        movl    %edx, %eax
        movl    SAVED_EBX(%ebp), %ebx
        movl    SAVED_ESI(%ebp), %esi
        movl    SAVED_EDI(%ebp), %edi
        pushl   RETURN_ADDRESS(%ebp)
        ret
END __KRT3216

// The 16-bit code object, aligned so that it lies within one tile.
        .p2align 6
        .code16
gateway:
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        pushw   %cs
        callw   1f                      // with the CS above, a far return address
        shll    $16, %edi
        movw    %bp, %di
        movl    %edi, %ebp
        movw    %si, %ds
        movw    %si, %ss
        movl    %ds:SAVED_ESP(%ebp), %esp
        ljmpl   *%ds:WAY_BACK(%ebp)
1:      pushl   %ecx
        lretw
        .code32
