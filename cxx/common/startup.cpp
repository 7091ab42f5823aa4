// The library's entry routine and its private exit list.
#include <qel/runtime.h>
#include <stdlib.h>

#include "common/static_table.h"

// The library's own entry routine. It is an interface, and <qel/runtime.h> declares a module's.
extern "C" [[gnu::visibility("default")]] HostLibraryEntry _DLL_InitTerm;

// Hooks: a build of the library may define its own in their place.
extern "C" [[gnu::weak]] void _crtweak(int) {}
extern "C" [[gnu::weak]] int _crtweak0(MathErrorRecord*, int, int) { return 0; }
extern "C" [[gnu::weak]] unsigned wDllMain(HostModule, unsigned) { return true; }

namespace {

constexpr unsigned kLoadedShared = 0x10;

[[gnu::used]] unsigned _exitflag;
_CrtExitList exit_list;
_CrtExitList* const _exlist_ptr = &exit_list;

bool load(HostModule module) {
  _exitflag = kLoadedShared;
  if (_CRT_init() == -1) return false;
  _crtweak(1);
  _SemCreate(&_exlist_ptr->lock, 1);
  _exception_dllinit(_crtweak0);
  __ctordtorInit(0);
  return wDllMain(module, HOST_ATTACH);
}

void unload(HostModule module, unsigned reason) {
  wDllMain(module, reason);
  __run_exit_list(_exlist_ptr);
  __ctordtorTerm(0);
  release_new_reserve();
  __exception_dllterm(_crtweak0);  // the C library outlives this one
  _SemClose(&_exlist_ptr->lock);
  _CRT_term();
}

[[gnu::constructor]] void attach() { HostAttachLibrary(_DLL_InitTerm); }
[[gnu::destructor]] void detach() { HostDetachLibrary(_DLL_InitTerm); }

}  // namespace

extern "C" unsigned _DLL_InitTerm(HostModule module, unsigned reason) {
  if (reason == HOST_ATTACH) return load(module);
  if (!_abort_in_progress()) unload(module, reason);
  return true;
}

// Not exported.
extern "C" int atexit(void (*function)()) { return _atexit(function, _exlist_ptr); }
