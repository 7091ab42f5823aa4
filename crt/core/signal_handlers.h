#pragma once

#include <qel/host.h>

// False when the signal has no handler, so that its default action is due. `context` is null for raise.
bool _call_signal_handler(int signal, int subcode, bool from_exception, HostContext* context);
// True when the signal is set to SIG_IGN.
bool _signal_ignored(int signal);
