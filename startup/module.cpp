// The start and end of a module. Its _DLL_InitTerm, if it has one, runs after its static constructors and
// before its exit list, and its ELF destructors after both.
#include "exit.h"

extern "C" [[gnu::weak]] HostLibraryEntry _DLL_InitTerm;

// A module's exit and atexit are its own, and hidden here rather than by a version script, which would leave
// the module none of its own. The public header declares them with default visibility.
asm(".hidden exit\n.hidden atexit");

// Missing in a program that was not built with this start-up; its exit functions are then out of reach.
extern "C" [[gnu::weak, gnu::visibility("default")]] void program_exit(int code) asm("__qel_program_exit");

namespace {

bool attached;              // by the host, whose end of the process runs the exit list from then on
unsigned finishing_thread;  // detaches the module, or runs its exit list; 0 before
bool freeing;               // the dynamic linker is freeing the module, and runs its destructors itself

void run_destructors();

}  // namespace

void hand_on_exit(int code) {
  // The list runs here while the module is still being started, since the end of the process would not run
  // it. A call from the module's end does not come back to it either, so what the end has still to do is
  // done here: the rest of the list, and the destructors.
  if (!attached)
    finish();
  else if (finishing_thread == HostThread.id)
    finish(), run_destructors();
  if (program_exit) program_exit(code);
}

void finish() {
  finishing_thread = HostThread.id;
  __run_exit_list(&own_exit_list);
}

namespace {

void detach();

// The linker marks the ends of a program's destructors, but not those of a module's: its dynamic section
// holds them. The ELF header lies at the start of the module's image, where the addresses there count from.
struct DynamicEntry {
  int tag;
  uintptr_t value;
};
extern "C" [[gnu::visibility("hidden")]] const DynamicEntry _DYNAMIC[];
extern "C" [[gnu::visibility("hidden")]] const char __ehdr_start[];

using Function = void (*)();

// The destructors run from the last to the first; `next_destructor` is one past the next to run. Once they
// have begun, a call from one of them that ends the process goes on with the rest; those that the dynamic
// linker runs are out of reach.
bool destructors_begun;
Function *first_destructor, *next_destructor;

// What freeing the module would run after its entry, for the end of the process, which frees no module.
void run_destructors() {
  enum : int { kLastEntry = 0, kDestructors = 26, kDestructorsSize = 28 };
  if (!destructors_begun) {
    destructors_begun = true;
    size_t size = 0;
    for (const DynamicEntry* entry = _DYNAMIC; entry->tag != kLastEntry; ++entry)
      if (entry->tag == kDestructors)
        first_destructor = reinterpret_cast<Function*>(const_cast<char*>(__ehdr_start + entry->value));
      else if (entry->tag == kDestructorsSize)
        size = entry->value;
    next_destructor = first_destructor + size / sizeof *first_destructor;
  }
  while (next_destructor != first_destructor)
    if (Function destructor = *--next_destructor; destructor != detach) destructor();
}

unsigned module_entry(HostModule module, unsigned reason) {
  if (reason == HOST_DETACH && _abort_in_progress()) return true;
  if (reason == HOST_DETACH) finishing_thread = HostThread.id;
  bool accepted = !_DLL_InitTerm || _DLL_InitTerm(module, reason);
  if (reason == HOST_DETACH || !accepted) {
    finish();
    _SemClose(&own_exit_list.lock);
  }
  if (reason == HOST_DETACH && !freeing) run_destructors();
  return accepted;
}

[[gnu::constructor(101)]] void prepare() { _SemCreate(&own_exit_list.lock, 1); }

// This object is linked last, so that these come after the module's own constructors and before its
// destructors.
[[gnu::constructor]] void attach() {
  HostAttachLibrary(module_entry);
  attached = true;
}
[[gnu::destructor]] void detach() {
  freeing = true;
  HostDetachLibrary(module_entry);
  destructors_begun = true;
}

}  // namespace
