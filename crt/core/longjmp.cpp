#include <setjmp.h>

#include "core/anchor.h"
#include "core/message.h"

// Also the last line of the register dump, which is why the complaint travels as a fifth insert.
constexpr int kFailedJumpMessage = 121;

extern "C" void resume_jump(void* jump);

extern "C" void longjmp(jmp_buf context, int value) {
  struct {
    __jump_context* context;
    int value;
  } jump = {context, value ? value : 1};
  HostUnwindException(static_cast<HostExceptionRegistration*>(context->__chain), resume_jump, &jump, nullptr);
  print_message(kFailedJumpMessage, "?", "?", "?", "?",
                "  longjmp failed: the caller of setjmp has returned.");
  _terminate(kFatalExitCode);
}
