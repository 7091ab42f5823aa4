#include "core/asm.h"

// Compiled code calls these with live registers.
.irp hook, _ProfileHook16, _ProfileHook32, _ProfileHookQEBrisa32, _ProfileThrow32, _ProfileUnwind32
EXPORT \hook
        ret
END \hook
.endr
