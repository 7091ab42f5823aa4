/* A signal that arrives while a guarded function is making the thread's record. */
#include <process.h>
#include <qel/sys.h>
#include <stdio.h>

#include "check.h"

static int raised;

/* Called once the record's block has been allocated. */
void HostDeliverTermination(void) {
  HostExceptionReport report = {.number = HOST_EXC_ASYNC_TERMINATION};
  /* Cleared first, so that the termination raised next is no longer held back. */
  HostThread.must_complete = 0;
  HostRaiseException(&report);
}

static int count(HostExceptionReport* report, HostExceptionRegistration* record, HostContext* context,
                 void* dispatcher) {
  (void)record, (void)context, (void)dispatcher;
  if (report->number != HOST_EXC_ASYNC_TERMINATION) return HOST_CONTINUE_SEARCH;
  ++raised;
  return HOST_CONTINUE_EXECUTION;
}

static void set_errno_for_the_first_time(void* unused) {
  (void)unused;
  /* The registration lies in this stack frame, so it has to be unset before the function returns. */
  HostExceptionRegistration record = {NULL, count};
  HostSetExceptionHandler(&record);
  HostThread.must_complete = HOST_TERMINATION_WAITS;
  /* The order of the operands matters: ftell fails on the null stream and so sets errno, and only
     then is the count of signals looked at. */
  CHECK(ftell(NULL) == -1 && raised == 1 && errno == ERT_NULLSTREAM);
  HostUnsetExceptionHandler(&record);
}

TEST(the_signal_is_raised_when_the_function_returns) {
  /* A new thread is needed because its record must not exist yet. */
  _SysWaitThread(_beginthread(set_errno_for_the_first_time, NULL, 65536, NULL));
  CHECK_EQ(raised, 1);
}
