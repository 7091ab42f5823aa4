// Wrappers of the host's memory, thread, module and system services.
#include <qel/compiler.h>
#include <qel/sys.h>

#include "core/anchor.h"

extern "C" HostError _SysAllocMem(void** base, unsigned size, unsigned flags, unsigned access) {
  return HostAllocMem(base, size, flags | access);
}

extern "C" HostError _SysSetMem(void* address, unsigned size, unsigned flags, unsigned access) {
  return HostSetMem(address, size, flags | access);
}

extern "C" HostError _SysFreeMem(void* base) { return HostFreeMem(base); }

extern "C" HostError _SysQueryMem(const void* address, unsigned* size, unsigned* state, unsigned* access) {
  // The host packs both into one word: 0x413 splits into state 0x10 and access 0x403, and bits
  // outside the two masks are dropped.
  constexpr unsigned kStateBits = 0x70, kAccessBits = 0x40F;
  // Starts at 0 so that both outputs are defined even where a failed query stores nothing.
  unsigned flags = 0;
  HostError error = HostQueryMem(address, size, &flags);
  *state = flags & kStateBits;
  *access = flags & kAccessBits;
  return error;
}

extern "C" unsigned _DosFlatToSel(const void* address) { return HostFlatToSelector(address); }
extern "C" void* _DosSelToFlat(unsigned far_address) { return HostSelectorToFlat(far_address); }

extern "C" HostError _SysCreateThread(unsigned* id, void (*entry)(void*), void* argument, unsigned stack_size,
                                      unsigned flags, unsigned* id_copy) {
  // The host takes the flags before the stack size, the reverse of this call's order.
  HostError error = HostCreateThread(id, entry, argument, flags, stack_size);
  if (!error && id_copy) *id_copy = *id;
  return error;
}

extern "C" HostError _SysWaitThread(unsigned id) { return HostWaitThread(id); }
extern "C" void _SysExitThread(unsigned result) { HostExit(HOST_EXIT_THREAD, result); }
extern "C" void _SysExitProcess(unsigned code) {
  // Does nothing unless this very thread is running the library's detach; then the rest of the
  // exit list and the termination have to come before the host ends the process.
  finish_detach();
  HostExit(HOST_EXIT_PROCESS, code);
}
extern "C" HostError _SysSleep(unsigned milliseconds) { return HostSleep(milliseconds); }
extern "C" HostExceptionRegistration* _SysGetEHChainPointer() { return HostThread.chain; }

extern "C" HostError _SysLoadModule(const char* name, HostModule* module) {
  // The name of a module that failed is not passed on, so the host gets only a token buffer for
  // it.
  char failed_name[1];
  return HostLoadModule(failed_name, sizeof failed_name, name, module);
}

extern "C" HostError _SysFreeModule(HostModule module) { return HostFreeModule(module); }

extern "C" HostError _SysGetProcAddr(HostModule module, const char* name, void** address) {
  return HostQueryProcAddr(module, 0, name, address);
}

extern "C" const char* _SysScanEnv(const char* name) {
  const char* value;
  // `value` is read only on success, since a failed scan may leave it unset.
  return HostScanEnv(name, &value) ? nullptr : value;
}

extern "C" HostError _SysErrorMode(unsigned mode) { return HostSetErrorMode(mode); }

extern "C" unsigned _SysGetTickCount() {
  unsigned milliseconds = 0;
  // First and last index are the same, so one value comes back. A 32-bit count of milliseconds
  // wraps after about 49.7 days, so compare two of them by their unsigned difference.
  HostQuerySysInfo(HOST_SYS_MILLISECONDS, HOST_SYS_MILLISECONDS, &milliseconds, sizeof milliseconds);
  return milliseconds;
}

extern "C" HostError _SysQueryCp(unsigned* code_page) {
  unsigned stored = 0;
  HostError error = HostQueryCodePage(sizeof *code_page, code_page, &stored);
  // One code page stored, 4 bytes, counts as success; with nothing stored, the host's error goes
  // through.
  return stored == sizeof *code_page ? 0 : error;  // no room for further pages is no failure
}

extern "C" HostError _SysQueryDBCSEnv(unsigned size, const HostCountryCode* code, unsigned char* ranges) {
  return HostQueryDbcsEnv(size, code, ranges);
}
