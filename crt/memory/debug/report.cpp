// A report may be about a heap that is in ruins, or that another thread is changing, so it probes whatever
// it reads from one. It allocates nothing there.
#include "memory/debug/report.h"

#include "core/lock.h"
#include "memory/builtin_heaps.h"
#include "memory/debug/debugger.h"
#include "memory/debug/records.h"
#include "memory/debug/settings.h"
#include "memory/debug/traceback.h"

namespace {

enum Message {
  kBadFreeTotal = 70,
  kBadTotal = 71,
  kBadPointer = 72,
  kOverrun = 73,
  kBadRecords = 74,
  kBadHeap = 75,
  kDeadHeap = 76,
  kBadFreeMemory = 77,
  kBadFreeLink = 78,
  kBlockWithoutHeap = 79,
  kBadHeader = 80,
  kFoundAt = 81,
  kCheckedAt = 82,
  kCheckedSomewhere = 83,
  kFoundSomewhere = 84,
  kFirstBytes = 156,
  kAllocatedAt = 166,
  kAllocatedSomewhere = 173,
};

enum Output { kPrinted, kQueued };

Output report_output() { return debug_settings().debugger ? kQueued : kPrinted; }

template <class... Inserts>
void send(Output output, Message number, const Inserts&... inserts) {
  const char* texts[] = {inserts..., nullptr};
  if (output == kQueued)
    queue_message(number, texts, sizeof...(inserts));
  else
    _PrintErrMsg(number, texts, sizeof...(inserts));
}

template <class... Inserts>
void _mem_msg(Message number, const Inserts&... inserts) {
  send(report_output(), number, inserts...);
}

// As much of the end of a file's name as the output has room for. Null when the name cannot be read.
const char* readable_name(const char* file, Output output) {
  constexpr size_t kRoomForText = 64;
  size_t length = 0;
  for (; _probe_read(file + length, 1); ++length)
    if (!file[length])
      return file + length - min(length, output == kQueued ? _MAX_PATH - 1 : kMessageSize - kRoomForText);
  return nullptr;
}

// False, with nothing said, when the place is not known.
bool send_place(Output output, Message number, const char* file, size_t line) {
  file = line ? readable_name(file, output) : nullptr;
  if (file) send(output, number, Decimal(line), file);
  return file;
}

void print_stack_of(const _HeapControl* heap, const _DebugRecord& record) {
  int depth = stack_depth_of(heap);
  if (_probe_read(record.stack(), depth * sizeof(void*))) _print_traceback(depth, record.stack());
}

void send_origin(Output output, const _HeapControl* heap, const _DebugRecord* record) {
  if (!record || !send_place(output, kAllocatedAt, record->file, record->line()))
    send(output, kAllocatedSomewhere);
  if (record) print_stack_of(heap, *record);
}

void report_block(const Finding& found, const _HeapControl* heap) {
  constexpr size_t kShown = 8;
  char digits[2 * kShown + 1] = "????????????????";
  if (auto* bytes = static_cast<const uint8_t*>(_probe_read(found.address, kShown)))
    for (size_t i = 0; i < kShown; ++i) put_hex(digits + 2 * i, 2, bytes[i]);
  _mem_msg(kFirstBytes, digits);
  if (heap) send_origin(report_output(), heap, found.record);
}

void report_damage(const Finding& found, const _HeapControl* heap) {
  using enum Damage;
  Hexadecimal address(found.address), detail(found.detail);
  switch (found.kind) {
    case kNone:
    case kEmpty: return;
    case kNotABlock: return _mem_msg(kBadPointer, address);
    case kRecordAddress:
    case kRecordState:
    case kControlBlock:
    case kChunk:
    case kFileName: return _mem_msg(kBadRecords, detail);
    case kDestroyedHeap: return _mem_msg(kDeadHeap, address);
    case kFreeTotal: return _mem_msg(kBadFreeTotal);
    case kNotAHeap: return _mem_msg(kBadHeap, detail);
    case kFreeNode:
    case kPool: return _mem_msg(kBadFreeMemory, detail);
    case kFreeOrder: return _mem_msg(kBadFreeLink, address, detail);
    case kNoHeapForBlock: return _mem_msg(kBlockWithoutHeap, address, detail);
    case kChunkTotal:
    case kPoolTotal: return _mem_msg(kBadTotal);
    case kGuardWord:
    case kDebugHeapWord:
    case kDebugSize:
    case kDebugIndex:
    case kDebugZeroWord:
    case kTrackedBlock:
      _mem_msg(found.kind == kGuardWord ? kOverrun : kBadHeader, address, detail);
      return report_block(found, heap);
  }
}

void report_last_check(const _HeapControl* heap) {
  const DebugState& debug = heap->debug;
  bool recorded = debug.checked_record >= 0 && debug.checked_record < debug.record_capacity;
  if (!send_place(report_output(), kCheckedAt, debug.checked_file, debug.checked_line) && recorded)
    _mem_msg(kCheckedSomewhere);
  if (recorded) print_stack_of(heap, record_at(debug, debug.checked_record));
}

void report_caller(const _HeapControl* heap, const Caller& caller) {
  Output output = report_output();
  if (caller.line)
    _mem_msg(kFoundAt, Decimal(caller.line), readable_name(caller.file, output) ?: "");
  else
    _mem_msg(kFoundSomewhere);
  if (output == kQueued) return;

  int depth = heap ? stack_depth_of(heap) : debug_settings().stack_depth;
  void* stack[kMostStackFrames];
  _capture_stack(depth, stack, caller.frame);
  _print_traceback(depth, stack);
}

// A report ends the process, but until it has ended the other threads go on, and those that were waiting for
// the heap meet the same damage: only the first thread to report prints, the others abort in silence. That
// thread may report again when a handler of SIGABRT has taken it back into the program. The caller holds the
// heap-walk lock.
bool speaks_for_the_process() {
  static const HostThreadInfo* reporter;
  if (!reporter) reporter = &HostThread;
  return reporter == &HostThread;
}

}  // namespace

void print_origin(const _HeapControl* heap, const _DebugRecord& record) {
  send_origin(kPrinted, heap, &record);
}

void _mem_error(const Finding& found, _Heap locked_heap, const Caller& caller, WalkLock& walking) {
  const _HeapControl* heap = locked_heap ?: default_heap();
  if (!_probe_read(heap, sizeof *heap) || !is_heap(heap)) heap = nullptr;

  bool queued = report_output() == kQueued;
  if (queued) begin_debugger_report();
  if (queued || speaks_for_the_process()) {
    report_damage(found, heap);
    if (heap) report_last_check(heap);
    report_caller(heap, caller);
  }

  // The scope that took this lock will never end, and a handler of SIGABRT may want the heap.
  if (locked_heap) {
    locked_heap->checking = false;
    release_slot(locked_heap->lock);
    HostExitMustComplete();
  }
  if (queued) end_debugger_report(walking);
  walking.release();
  abort();
}
