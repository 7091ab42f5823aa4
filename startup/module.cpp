// The start and end of a module. Its _DLL_InitTerm, if it has one, runs after its static constructors and
// before its exit list.
#include "exit.h"

extern "C" [[gnu::weak]] HostLibraryEntry _DLL_InitTerm;

void finish() { __run_exit_list(&own_exit_list); }

namespace {

unsigned module_entry(HostModule module, unsigned reason) {
  if (reason == HOST_DETACH && _abort_in_progress()) return true;
  bool accepted = !_DLL_InitTerm || _DLL_InitTerm(module, reason);
  if (reason == HOST_DETACH || !accepted) {
    finish();
    _SemClose(&own_exit_list.lock);
  }
  return accepted;
}

[[gnu::constructor(101)]] void prepare() { _SemCreate(&own_exit_list.lock, 1); }

// This object is linked last, so that these come after the module's own constructors and before its
// destructors.
[[gnu::constructor]] void attach() { HostAttachLibrary(module_entry); }
[[gnu::destructor]] void detach() { HostDetachLibrary(module_entry); }

}  // namespace
