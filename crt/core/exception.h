#pragma once

#include <qel/runtime.h>

// Asks the handlers of _eh_add, newest first. True when one has dealt with the exception.
bool _eh_dispatch(HostExceptionReport* report, HostExceptionRegistration* record, HostContext* context);

// Prints the fatal-exception report, which opens with the given message, once for each report record.
void _xcpt_report(HostExceptionReport& report, const HostContext& context, int message);

// Consulted by the error path of the double-precision mathematics.
extern _MathErrorHook* __matherr_hook;
