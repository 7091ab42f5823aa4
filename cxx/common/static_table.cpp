/*
 * Sorts the records that the linker has gathered, then runs their initialisers by ascending
 * priority and their terminators in the reverse order. __ctordtorInit(0) must come first, since
 * both walks follow links that only the sort writes. A throw that leaves either walk ends in
 * std::terminate.
 */
#include "common/static_table.h"

#include <qel/runtime.h>

#include "common/call.h"
#include "common/try.h"

extern __CtorDtorRecord __ctordtorStart[] asm("__start_qel_ctordtor");
extern __CtorDtorRecord __ctordtorEnd[] asm("__stop_qel_ctordtor");

namespace {

__CtorDtorRecord* __ctordtorCurrent;  // the first in sorted order
__CtorDtorRecord* last_record;
int terminations;

// Stable. The back links take the place of the priorities, so this can be done only once.
void sort_table() {
  __ctordtorCurrent = nullptr;
  for (__CtorDtorRecord* record = __ctordtorStart; record != __ctordtorEnd; ++record) {
    // Equal priorities are passed over, so they keep their table order: 5, 3, 5 becomes 3, first
    // 5, second 5.
    __CtorDtorRecord** link = &__ctordtorCurrent;
    while (*link && (*link)->priority <= record->priority) link = &(*link)->next;
    record->next = *link;
    *link = record;
  }
  last_record = nullptr;
  for (__CtorDtorRecord* record = __ctordtorCurrent; record; record = record->next) {
    record->previous = last_record;
    last_record = record;
  }
}

}  // namespace

extern "C" _QEL_OWN void __ctordtorInit(int flag) {
  if (flag == 0) sort_table();
  terminate_on_throw([&] {
    for (__CtorDtorRecord* record = __ctordtorCurrent; record; record = record->next)
      if (record->initialiser) call(record->initialiser, flag);
  });
}

extern "C" _QEL_OWN void __ctordtorTerm(int flag) {
  // With flag 0 only the first call gets through to the terminators; calls with another flag are
  // not counted.
  if (_abort_in_progress() || (flag == 0 && terminations++ > 0)) return;
  terminate_on_throw([&] {
    for (__CtorDtorRecord* record = last_record; record; record = record->previous)
      if (record->terminator) call(record->terminator, flag);
  });
}
