// For assembly files: variadic entries that understand the call-site marker. marker.S describes the marker.
// clang-format off
#include "core/asm.h"

#define MARKER_OPCODE 0xA9

// Exports `name`. A call without a marker goes on to `plain`; one with a marker goes on to `marked` (by
// default the same function) once all its arguments are on the stack. Both are ordinary variadic functions.
//
//   MARKER_ENTRY sprintf, _sprintfansi
.macro  MARKER_ENTRY name, plain, marked
EXPORT  \name
        pushl   %eax
        movl    4(%esp), %eax
        cmpb    $MARKER_OPCODE, (%eax)
        popl    %eax
        jne     \plain
        call    store_marked_arguments
.ifb    \marked
        jmp     \plain
.else
        jmp     \marked
.endif
END     \name
.endm
