// The library's entry routine, and the stages of its start-up and termination.
#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>

#include "core/anchor.h"
#include "core/catalogue.h"
#include "core/local.h"
#include "core/message.h"
#include "io/environment.h"
#include "io/handle_table.h"
#include "io/stream_list.h"
#include "locale/current.h"
#include "memory/builtin_heaps.h"
#include "time/zone.h"

namespace {

int extra_users = -1;  // completed _CRT_init calls, less one

_CrtExitList* const _exlist_ptr = &anchor.exit_list;

_CrtSem* const kAnchorLocks[] = {&anchor.temp_name_lock, &anchor.environment_lock, &anchor.stream_list_lock,
                                 &anchor.file_name_lock, &anchor.console_lock,     &anchor.handle_lock,
                                 &anchor.report_lock,    &anchor.exit_list.lock};

void record_process() {
  const HostProcessInfo* host;
  HostGetInfoBlocks(nullptr, &host);
  unsigned system[HOST_SYS_PROCESSORS + 1] = {};
  HostQuerySysInfo(HOST_SYS_MAJOR_VERSION, HOST_SYS_PROCESSORS, system, sizeof system);
  *anchor.process = {
      system[HOST_SYS_MILLISECONDS], host->id, host->command_line, host->environment, host->program,
      system[HOST_SYS_PROCESSORS]};
  _osmajor = system[HOST_SYS_MAJOR_VERSION];
  _osminor = system[HOST_SYS_MINOR_VERSION];
  _osmode = 1;
}

void load_lead_bytes() {
  static unsigned char table[kLeadByteTableSize];
  HostCountryCode own_code_page = {};
  anchor.lead_bytes = _SysQueryDBCSEnv(sizeof table, &own_code_page, table) ? nullptr : table;
}

bool is_on(const char* setting) {
  return setting && memicmp(setting, "on", 2) == 0 && !setting[2 + strspn(setting + 2, " \t")];
}

int out_of_memory() {
  print_message(kNoMemoryAtStartMessage);
  return -1;
}

unsigned detaching_thread;  // runs the library exit list at the end of the process; 0 before

unsigned library_entry(HostModule, unsigned reason) {
  if (reason == HOST_ATTACH) {
    asm volatile("fnclex");
    return _CRT_init() != -1;
  }
  if (!_abort_in_progress()) {
    detaching_thread = HostThread.id;
    finish_detach();
  }
  return true;
}

[[gnu::constructor]] void attach() { HostAttachLibrary(library_entry); }

}  // namespace

// The host takes this library off its list before it detaches it, so an exit function of the library's
// list that ends the process again would leave the rest of the list and the streams behind: that end does
// them first.
void finish_detach() {
  if (!detaching_thread || detaching_thread != HostThread.id || _abort_in_progress()) return;
  __run_exit_list(_exlist_ptr);
  _CRT_term();
}

extern "C" int _CRT_init() {
  if (__atomic_add_fetch(&extra_users, 1, __ATOMIC_SEQ_CST) > 0) return 0;

  // These come first because errno, which any later step may set, lives in a heap block.
  if (HostAllocThreadLocal(&anchor.thread_word) || _runtime_heap_init() || _theap_init()) return -1;
  // Signals arrive on this thread, and the guard handler cannot allocate while it interrupts malloc.
  _CrtGetLocalData();
  for (_CrtSem* lock : kAnchorLocks) _SemCreate(lock, 1);
  catalogues_init();

  record_process();
  if (__ctype_init() || __locale_init() || _handle_table_init() || environment_init()) return out_of_memory();
  load_lead_bytes();
  if (is_on(_SysScanEnv("TEMPMEM"))) anchor.flags |= kTempFilesInMemory;
  if (streams_init()) return out_of_memory();

  anchor.flags &= ~kEnding;
  time_zone_init();
  return 0;
}

extern "C" void _CRT_term() {
  if (_abort_in_progress()) return;
  flush_standard_streams();
  if (__atomic_sub_fetch(&extra_users, 1, __ATOMIC_SEQ_CST) >= 0) return;
  mark_ending();

  streams_term();
  environment_term();
  __ctype_term();
  __locale_term();
  _handle_table_term();
  catalogues_term();
  for (_CrtSem* lock : kAnchorLocks) _SemClose(lock);
  release_local_data();
  _theap_term();
  _runtime_heap_term();
  HostFreeThreadLocal(anchor.thread_word);
}
