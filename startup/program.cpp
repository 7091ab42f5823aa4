// From the entry point to main. The libraries have been attached by the time this runs.
#include <qel/sys.h>
#include <stdlib.h>

#include "exit.h"

using Function = void (*)();
extern "C" Function __init_array_start[], __init_array_end[], __fini_array_start[], __fini_array_end[];

extern "C" [[gnu::visibility("default")]] int program_main(int, char**, char**) asm("main");

void hand_on_exit(int) {}

namespace {

bool started;  // from the program's first constructor on; before, it has no exit functions to run

}  // namespace

// The exit of the whole process, which each module's exit calls: the one name that a program shows them. A
// module linked with the program runs before it, and may end the process before the program has begun.
extern "C" [[gnu::visibility("default"), noreturn]] void program_exit(int code) asm("__qel_program_exit");
void program_exit(int code) {
  if (!started) _SysExitProcess(code);
  exit(code);
}

void finish() {
  static Function* destructor = __fini_array_end;  // one of them may call exit
  run_own_exit_list();
  while (destructor != __fini_array_start) (*--destructor)();
}

extern "C" [[noreturn]] void __qel_start(int argc, char** argv) {
  HostExceptionRegistration signals = {nullptr, _Exception};
  HostSetExceptionHandler(&signals);
  _exception_procinit(nullptr);
  _SemCreate(&own_exit_list.lock, 1);
  started = true;
  for (Function* constructor = __init_array_start; constructor != __init_array_end; ++constructor)
    (*constructor)();
  exit(program_main(argc, argv, _environ));
}
