#include "core/asm.h"

// Both probes take the size of a frame on the stack, remove it, and preserve every register. They touch
// each page of the frame, nearest first, so that the stack grows in order and never across its guard.
#define PAGE 4096

// Touches the ECX (not 0) bytes below EAX. Leaves EAX at the lowest of them.
.macro  TOUCH_FRAME
        pushl   %edx
        leal    -1(%ecx), %edx
        andl    $PAGE - 1, %edx
        incl    %edx                    // the odd part first, or a whole page when there is none
1:      subl    %edx, %eax
        testb   %al, (%eax)
        subl    %edx, %ecx
        movl    $PAGE, %edx
        jnz     1b
        popl    %edx
.endm

// Also allocates the frame.
EXPORT __stackprobe1
        pushl   %eax
        pushl   %ecx
        leal    16(%esp), %eax          // the top of the frame
        movl    12(%esp), %ecx
        testl   %ecx, %ecx
        jz      2f
        TOUCH_FRAME
2:      popl    %ecx
        // The saved EAX and the return address move to just below the frame, by way of copies that lie
        // beneath both their old and their new places.
        pushl   %edx
        movl    %esp, %edx
        cmpl    %edx, %eax
        jae     3f
        movl    %eax, %esp
3:      subl    $8, %esp
        pushl   8(%edx)
        pushl   4(%edx)
        movl    (%edx), %edx
        popl    -8(%eax)
        popl    -4(%eax)
        leal    -8(%eax), %esp
        popl    %eax
        ret
END __stackprobe1

EXPORT __stackprobe2
        pushl   %eax
        pushl   %ecx
        leal    16(%esp), %eax
        movl    12(%esp), %ecx
        testl   %ecx, %ecx
        jle     2f
        TOUCH_FRAME
2:      popl    %ecx
        popl    %eax
        ret     $4
END __stackprobe2
