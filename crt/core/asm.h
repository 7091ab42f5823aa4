// For the assembly files.
// clang-format off

// Starts a function that the library exports.
.macro  EXPORT name
        .text
        .p2align 4
        .globl  \name
        .type   \name, @function
\name:
.endm

// Starts a function of the library's own.
.macro  INTERNAL name
        .hidden \name
        EXPORT  \name
.endm

.macro  END name
        .size   \name, . - \name
.endm

// The address of the global offset table.
.macro  LOAD_GOT register
        call    .Lgot\@
.Lgot\@:
        popl    \register
        addl    $_GLOBAL_OFFSET_TABLE_ + (. - .Lgot\@), \register
.endm

// The head of the calling thread's handler chain.
.macro  LOAD_CHAIN register
        LOAD_GOT \register
        movl    HostThread@gotntpoff(\register), \register
        movl    %gs:(\register), \register
.endm
