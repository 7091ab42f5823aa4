// Throwing, and the dispatch of an exception in one pass.
//
// A throw is a host exception that carries the address of a __ThrowRecord. The host offers it to each frame
// on the thread's handler chain, and _Exception_CPP walks that frame's table from its current state down to
// 0, destroying objects as it goes. At a landing entry it jumps into the frame's code, with that frame's EBP
// but without giving up any stack:
//
//     catching frame | frames in between | thrower, with the record and the object | host | dispatcher |
//     landing
//
// So the exception needs no memory of its own, and the dispatch is merely suspended. It ends in one of two
// ways. __ReThrow returns into the dispatcher, which goes on with the next state. __CleanupCatch destroys the
// object, has the host unlink the dead frames, whose states are 0 by now, and cuts the stack back to the try
// block's.
#include <qel/compiler.h>
#include <string.h>

#include "common/call.h"
#include "common/gxx.h"
#include "common/thread_area.h"

static_assert(sizeof(__EhStateBlock) == 20 && sizeof(__td) == 12);
static_assert(sizeof(__EhTableEntry) == 20 && offsetof(__EhTableEntry, next_state) == 18);
static_assert(sizeof(__ThrowRecord) == 40 && offsetof(__ThrowRecord, state_at_catch) == 32);

// These two are laid out by landing.S.
struct __DispatcherContext {
  void* frame;
  HostExceptionRegistration* chain;
  void *edi, *esi, *ebx, *return_address;
};

struct Continuation {
  void* stack;
  void* frame;
  void *edi, *esi, *ebx, *return_address;
};

extern "C" {
[[noreturn]] _QEL_OWN void __resume_dispatch(__DispatcherContext* context);
void __continue_after_catch(void* continuation);
}

namespace {

// ---- The walk of one frame ----

struct ElementDescriptor {
  int frame_offset, element_size;
};

void* word_at(const void* base, int offset = 0) { return *at<void*>(base, offset); }

void* place_of(const __EhTableEntry& entry, void* frame, void* self) {
  if (entry.flags & _EH_ABSOLUTE) return reinterpret_cast<void*>(entry.offset);
  if (entry.flags & _EH_THIS_RELATIVE) {
    void* base =
        entry.flags & _EH_ZUB_DATA ? table_word<void* (*)(void*)>(self, kInstanceDataWord)(self) : self;
    return at(base, entry.offset);
  }
  if (entry.flags & _EH_ELEMENT) {
    auto* element = reinterpret_cast<const ElementDescriptor*>(entry.offset);
    void* array = word_at(frame, element->frame_offset);
    return at(array, table_word<int>(array, kInstanceSizeWord) * element->element_size);
  }
  return entry.flags2 & _EH2_INDIRECT ? word_at(frame, entry.offset) : at(frame, entry.offset);
}

bool is_virtual_base(const __EhTableEntry& entry) {
  constexpr unsigned kWanted = _EH_THIS_RELATIVE | _EH_VIRTUAL_BASE;
  return (entry.flags & (kWanted | _EH_ABSOLUTE)) == kWanted;
}

void* object_of(const __EhTableEntry& entry, void* frame, void* self) {
  void* object = place_of(entry, frame, self);
  if (is_virtual_base(entry)) object = word_at(object);
  if (entry.size == _EH_ZUB_BASE) object = self;
  return entry.flags & _EH_ZUB_ARRAY && entry.count > 0 ? word_at(object) : object;
}

// Without a record the host is unwinding, and landing entries are passed over.
void walk_frame(void* frame, __EhStateBlock& block, __ThrowRecord* record) {
  // Landing code changes the state, so it is read afresh each time.
  while (block.state > 0 && block.table->magic == __EhTableMagic &&
         unsigned(block.state) <= block.table->count) {
    const __EhTableEntry& entry = at<const __EhTableEntry>(block.table, sizeof(__EhTable))[block.state - 1];
    if (is_virtual_base(entry) && block.skip_virtual_bases) return;
    void* object = object_of(entry, frame, block.self);
    block.state = entry.next_state;
    if (record) record->state_at_catch = entry.next_state;

    if (entry.count == _EH_FREE_STORAGE) {
      __Invoke__Delete(&entry, static_cast<void**>(object));
    } else if (entry.size == _EH_ZUB_BASE) {
      __wDestructZUBBase();
    } else if (entry.count >= 0) {
      __Invoke__Destructor(&entry, object);
    } else if (record) {
      record->catching_frame = frame;
      record->try_stack = block.try_stack;
      thread_area().current = record;
      // The frames below the try block never run again, nor do the initialisers of local statics in them.
      abandon_initialisations(block.try_stack);
      __RestoreRegsAndJump(entry.function, frame, &record->dispatcher);
    }
  }
}

// ---- Throwing ----

// Inlined, so that the frame is the entry point's.
[[gnu::always_inline]] inline void begin_throw(__ThrowRecord* record, const __td* descriptor, void* object) {
  record->throw_stack = at(__builtin_frame_address(0), 2 * sizeof(void*));
  record->descriptor = descriptor;
  record->object = object;
  _ProfileThrow32(descriptor);
  // A thread without an area has no current exception. Its area waits for the clause: the thrower may be a
  // walk's visitor, which has the heap that the area would come from.
  __ThreadArea* area = existing_thread_area();
  record->previous = area ? replace<__ThrowRecord*>(area->current, nullptr) : nullptr;
}

// The next clause must see the pointer as it was thrown, not as a clause for one of its bases saw it.
void undo_adjustment(__ThrowRecord& record) {
  if (record.adjustment_mark == 1) *static_cast<void**>(record.object) = record.unadjusted_pointer;
  record.adjustment_mark = 0;
}

// Resumes the suspended dispatch. If frames have been linked since, which it would miss, gives the record.
__ThrowRecord* resume_if_possible() {
  __ThrowRecord* record = replace<__ThrowRecord*>(thread_area().current, nullptr);
  if (!record) __BadRethrow();
  if (HostThread.chain != record->dispatcher->chain) return record;
  undo_adjustment(*record);
  __resume_dispatch(record->dispatcher);
}

// What a rethrow from the frames that a clause called raises. The exception stays beneath it, since the
// clause that caught it still runs: a catch of the stand-in inside the clause destroys nothing, and the end
// of the clause destroys the object and cuts the stack back as usual. A clause for a base of a thrown pointer
// converts the pointer in place, so the stand-in carries its own copy of the pointer as it was thrown.
struct StandIn {
  __ThrowRecord record;
  __td descriptor;
  void* pointer;
};

// Only a thrown pointer has entries with the prefix X0.
bool is_thrown_pointer(const char* types) {
  for (const char* entry = types; entry; entry = strchr(entry, ',')) {
    if (*entry == ',') ++entry;
    if (entry[0] == 'X' && entry[1] == '0') return true;
  }
  return false;
}

[[noreturn]] void raise_stand_in(__ThrowRecord& caught, decltype(&__DoThrow) raise) {
  StandIn stand_in = {caught, {caught.descriptor->type_count, nullptr, caught.descriptor->types}};
  stand_in.record.previous = &caught;
  stand_in.record.descriptor = &stand_in.descriptor;
  stand_in.record.adjustment_mark = 0;
  if (is_thrown_pointer(caught.descriptor->types)) {
    stand_in.pointer = caught.adjustment_mark == 1 ? caught.unadjusted_pointer : word_at(caught.object);
    stand_in.record.object = &stand_in.pointer;
  }
  raise(&stand_in.record, _EH_RAISE_AGAIN);
  __builtin_unreachable();
}

// ---- The end of a catch clause ----

// The record goes first, so that if the destructor throws, whoever catches that does not destroy the object
// again.
void destroy_current(__ThreadArea& area) {
  __ThrowRecord* record = replace(area.current, area.current->previous);
  // There is no object when memory ran out for a bad_exception.
  if (record->descriptor->destructor && record->object)
    call(record->descriptor->destructor, record->object, kDestroyInPlace);
}

// The newest record that stays is the first between the try block's stack and its frame. Asking only whether
// it lies above the stack would stop too early at a record on the stack that faults are handled on.
[[noreturn]] void __ResetSPAndReturn(void* try_stack, Continuation& continuation) {
  auto height = [&](const void* address) { return uintptr_t(address) - uintptr_t(try_stack) - 1; };
  HostExceptionRegistration* kept = HostThread.chain;
  while (kept != HOST_END_OF_CHAIN && height(kept) > height(continuation.frame)) kept = kept->previous;
  continuation.stack = at(try_stack, -4);  // the slot of __CleanupCatch's argument
  HostUnwindException(kept, __continue_after_catch, &continuation, nullptr);
  __builtin_trap();
}

}  // namespace

extern "C" int _Exception_CPP(HostExceptionReport* report, HostExceptionRegistration* registration,
                              HostContext*, void*) {
  void* frame = registration + 1;
  __ThrowRecord* record = nullptr;
  if (report->flags & HOST_REPORT_UNWINDING) {
    if (report->flags & HOST_REPORT_EXIT_UNWIND) return HOST_CONTINUE_SEARCH;
  } else {
    if (report->number != __CppExceptionNumber) return HOST_CONTINUE_SEARCH;
    record = reinterpret_cast<__ThrowRecord*>(report->parameters[0]);
    _ProfileUnwind32(frame);
  }
  walk_frame(frame, *at<__EhStateBlock>(frame, *at<int>(registration, -4)), record);
  return HOST_CONTINUE_SEARCH;
}

extern "C" _QEL_OWN void __Invoke__Destructor(const __EhTableEntry* entry, void* object) {
  terminate_on_throw([&] {
    if (entry->count == 1) {
      call(entry->function, object, kDestroyInPlace);
    } else if (entry->count != 0) {
      size_t size =
          entry->flags & _EH_ZUB_ARRAY ? table_word<size_t>(object, kInstanceSizeWord) : entry->size;
      __vec__delete2(object, entry->count, size, 0, 0, 0, entry->function, nullptr);
    }
  });
}

extern "C" _QEL_OWN void __Invoke__Delete(const __EhTableEntry* entry, void** slot) {
  terminate_on_throw([&] {
    if (entry->flags & _EH_DEBUG_DELETE)
      call(entry->function, *slot, "<unknown>", 0, entry->size);
    else
      call(entry->function, *slot, entry->size);
  });
}

extern "C" _QEL_OWN void* __BiCall(void* a, void* b, void* c, _QEL_SLOTS, void* d, __qel_function function) {
  return call<void*>(function, a, b, c, d);
}

extern "C" _QEL_OWN void __Throw(__ThrowRecord* record, const __td* descriptor, void* object) {
  begin_throw(record, descriptor, object);
  __DoThrow(record, 0);
}

extern "C" _QEL_OWN void __Throw2(__ThrowRecord* record, const __td* descriptor, void* object) {
  begin_throw(record, descriptor, object);
  __DoThrow2(record, 0);
}

extern "C" _QEL_OWN void __DoThrow(__ThrowRecord* record, unsigned flags) {
  if (flags & _EH_RAISE_AGAIN) {
    undo_adjustment(*record);
    ++record->throw_count;
  } else {
    record->adjustment_mark = 0;
    record->throw_count = 1;
  }
  HostExceptionReport report = {__CppExceptionNumber, 0, nullptr, nullptr, 1, {uintptr_t(record)}};
  HostRaiseException(&report);
  std::terminate();
}

extern "C" _QEL_OWN void __DoThrow2(__ThrowRecord* record, unsigned flags) {
  if (std::__setUncaughtExceptionFlag(true)) std::terminate();
  __DoThrow(record, flags);
}

// The two modes differ only in that one of them always has a current exception.
extern "C" _QEL_OWN void __ReThrow(int) { raise_stand_in(*resume_if_possible(), __DoThrow); }
extern "C" _QEL_OWN void __ReThrow2(int) { raise_stand_in(*resume_if_possible(), __DoThrow2); }
extern "C" void __BadRethrow() { std::terminate(); }

// The body of __CleanupCatch. Besides the clause's own exception it destroys those whose clauses that one
// left.
extern "C" _QEL_OWN void __end_catch(int state, Continuation* continuation) {
  __ThreadArea& area = thread_area();
  void* frame = continuation->frame;
  // Without an exception of its own the clause has nothing to end. The current one is then some caller's.
  if (!area.current || area.current->catching_frame != frame) return;
  void* try_stack = area.current->try_stack;

  // Those on the part of the stack that is about to go,
  do destroy_current(area);
  while (area.current && uintptr_t(area.current) < uintptr_t(try_stack));
  // and those that this very frame threw and caught inside the try block. Another frame's states mean
  // nothing.
  while (area.current && area.current->catching_frame == frame && area.current->state_at_catch >= state)
    destroy_current(area);
  __ResetSPAndReturn(try_stack, *continuation);
}
