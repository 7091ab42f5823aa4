// A throw through several frames. g++ cannot emit this run-time's exception tables, so the two functions that
// need one are written as a compiler would write them. See docs/cxx-compiler-interface.md.
#include <qel/cxx.h>
#include <stdio.h>

extern "C" {
// The local is the name parameter itself, in its stack slot.
void with_local(const char* name, void body());  // { Local local(name); body(); }
void catch_int(void body());                     // try { body(); } catch (int& value) { caught(value); }

// Gets the address of that slot, hence the pointer to a pointer.
void destroy_local(const char** local) { printf("destroying %s\n", *local); }
void caught(int* value) { printf("caught %d\n", *value); }
}

// Both functions register a handler record at -8(%ebp) and keep their state in the byte at
// -44(%ebp), which selects what the table has to do if a throw passes. In state 1, local_table has
// destroy_local called for the object at offset 8, and try_table leads to landing. with_local
// returns to state 0 before its own call of destroy_local, so that the local is not destroyed
// twice. catch_int saves its stack pointer at -40(%ebp) for __CleanupCatch to return on. The
// offsets follow from the order of the pushes in PROLOGUE, and EPILOGUE relies on them too.
asm(R"(
.macro PROLOGUE table
        pushl   %ebp
        movl    %esp, %ebp
        movl    HostThread@indntpoff, %ecx
        pushl   $_Exception_CPP         # the handler record, at -8
        pushl   %gs:(%ecx)
        pushl   $-44                    # where the state block is
        pushl   %ebx                    # landing code finds these three changed
        pushl   %esi
        pushl   %edi
        pushl   $0                      # the state block: no virtual bases, no this,
        pushl   $0
        pushl   $\table                 # the table,
        pushl   $0                      # the try block's stack pointer,
        pushl   $0                      # and the state
        leal    -8(%ebp), %eax
        movl    %eax, %gs:(%ecx)
.endm

.macro EPILOGUE
        movl    HostThread@indntpoff, %ecx
        movl    -8(%ebp), %eax
        movl    %eax, %gs:(%ecx)
        leal    -24(%ebp), %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        leave
        ret
.endm

        .pushsection .text
with_local:
        PROLOGUE local_table
        movb    $1, -44(%ebp)           # state 1: the local, at 8(%ebp), exists
        call    *12(%ebp)
        movb    $0, -44(%ebp)
        leal    8(%ebp), %eax
        pushl   %eax
        call    destroy_local
        EPILOGUE

catch_int:
        PROLOGUE try_table
        movl    %esp, -40(%ebp)
        movb    $1, -44(%ebp)           # state 1: inside the try block
        call    *8(%ebp)
after_try:
        EPILOGUE
landing:                                # runs on top of the dispatcher's stack
        movl    $int_reference, %eax
        pushl   %eax
        call    __CatchMatch
        testl   %eax, %eax
        jz      no_match
        pushl   %eax
        call    caught
        movl    $1, %eax
        call    __CleanupCatch          # returns on the try block's stack
        jmp     after_try
no_match:
        pushl   $0
        call    _ZSt26__setUncaughtExceptionFlagb
        movl    $1, %eax
        call    __ReThrow

        .section .rodata
        .p2align 2
local_table:                            # offset, function, count, size, flags and next state
        .long   0xbeefdead, 1,  8, destroy_local, 1, 0, 0
try_table:
        .long   0xbeefdead, 1,  0, landing, -1, 0, 0
int_reference:
        .asciz  "Ri"
        .popsection
)");

// The descriptor gives the object's type, which landing compares with "Ri", a reference to int.
static void throw_42() {
  static const __td int_descriptor = {1, nullptr, "i:0"};
  __ThrowRecord record;
  int object = 42;
  __Throw(&record, &int_descriptor, &object);
}

int main() {
  // The lambdas capture nothing, so they convert to the plain function pointers that the assembly
  // calls. The throw leaves the inner frame first, so "inner" is destroyed before "outer".
  catch_int([] { with_local("outer", [] { with_local("inner", throw_42); }); });
}
