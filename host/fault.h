// Translation between Linux's account of a fault and the host's.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include "system.h"

#pragma GCC visibility push(hidden)

HostContext capture_context(const mcontext_t& machine);
void restore_context(const HostContext& context, mcontext_t& machine);
HostExceptionReport describe_fault(const siginfo_t& info, const HostContext& context);

#pragma GCC visibility pop
