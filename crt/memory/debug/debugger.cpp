/*
 * Lets a debugger receive heap reports and start heap checks of its own, through one shared
 * message buffer. A report begins with begin_debugger_report, queues its messages and ends with
 * end_debugger_report, which either breaks into the debugger or, on the thread that runs the
 * debugger's check, jumps back into _zorp_heap_check. That function returns the buffer with the
 * outcome of the check. The heap-walk lock guards the buffer, so reports must hold it throughout.
 */
#include "memory/debug/debugger.h"

#include <qel/debugger.h>

#include "core/guard.h"
#include "format/strings.h"
#include "memory/builtin_heaps.h"
#include "memory/debug/verify.h"

namespace {

_DebugMsgBuffer buffer;
static_assert(sizeof buffer == 3692);

// Only the thread that set the buffer's jump point may use it.
const HostThreadInfo* checking_thread;

bool debugger_is_checking() { return checking_thread == &HostThread; }

_DebugMessage* next_message() {
  return size_t(buffer.count) < count_of(buffer.messages) ? &buffer.messages[buffer.count++] : nullptr;
}

template <size_t N>
void store_insert(char (&field)[N], const char* text) {
  // A text of N characters or more is cut to N - 1, so the field always ends in a zero.
  copy_padded(field, text, N - 1)[N - 1] = '\0';
}

// With no debugger attached the breakpoints are exceptions. The program's handlers see them, but one that
// nobody takes must not end the process before abort does.
int pass_breakpoint(HostExceptionReport* report, HostExceptionRegistration* record, HostContext* context,
                    void* dispatcher) {
  if (report->number != HOST_EXC_BREAKPOINT) return HOST_CONTINUE_SEARCH;
  // Each older handler is offered the breakpoint in turn until one resumes the program. The search
  // is done here because the system would treat a breakpoint that nobody took as fatal.
  while ((record = record->previous) != HOST_END_OF_CHAIN)
    if (record->handler(report, record, context, dispatcher) == HOST_CONTINUE_EXECUTION) break;
  return HOST_CONTINUE_EXECUTION;
}

// The debugger reads the arguments from this frame.
[[gnu::noipa]] void _debugger_break(void* a, void* b, void* c) {
  // The memory operands force the arguments into the frame, and the clobber makes the compiler
  // finish its writes to the buffer before the trap.
  asm volatile("int3; int3; int3"
               :
               : "m"(a), "m"(b), "m"(c), "m"(*static_cast<char*>(__builtin_frame_address(0)))
               : "memory");
}

size_t _debugger_strcopy(char* to, const char* from) {
  size_t length = strlen(from);
  if (to) memcpy(to, from, length + 1);
  return length;
}

bool _heaps_unlocked() { return default_heap()->lock.count < 0 && heap_walk_lock.count < 0; }

// Nothing here refers to the table by name, so `used` keeps it in the program, and constinit has
// it filled before any code runs.
[[gnu::section(".head.entries"), gnu::aligned(4), gnu::used]] constinit _DebugEntries entries = {
    _set_heap_debug, _debugger_break, _zorp_heap_check, _debugger_strcopy};

}  // namespace

// While another thread runs the debugger's check, this report joins that one's.
void begin_debugger_report() {
  if (!buffer.busy) fill_bytes(&buffer, 0, sizeof buffer);
}

void queue_message(int number, const char* const* inserts, unsigned count) {
  _DebugMessage* message = next_message();
  if (!message) return;
  message->number = number;
  message->insert_count = count;
  auto insert = [=](unsigned i) { return i < count ? inserts[i] : ""; };
  auto& [first, second, third, fourth] = message->body.inserts;
  store_insert(first, insert(0));
  store_insert(second, insert(1));
  store_insert(third, insert(2));
  store_insert(fourth, insert(3));
}

void queue_call_stack(int depth, void* const* addresses) {
  if (_DebugMessage* message = next_message())
    *message = {.number = _DEBUG_CALL_STACK, .body = {.stack = {addresses, depth}}};
}

void end_debugger_report(WalkLock& walking) {
  buffer.signature = _DEBUG_SIGNATURE;
  if (debugger_is_checking()) {
    // longjmp runs no destructors, so the lock has to be released by hand.
    walking.release();
    longjmp(buffer.resume, -1);
  }
  HandlerFrame frame(pass_breakpoint);
  _debugger_break(&buffer, &buffer, &buffer);
}

extern "C" _DebugMsgBuffer* _zorp_heap_check() {
  if (_heaps_unlocked()) {
    fill_bytes(&buffer, 0, sizeof buffer);
    buffer.busy = true;
    checking_thread = &HostThread;
    // The first pass gets 0 and runs the check. A report comes back here with -1, skips the line
    // that sets `sound`, and so leaves it at the false that the fill gave it.
    if (!setjmp(buffer.resume)) {
      _uheap_verify(default_heap(), {});
      buffer.sound = true;
    }
    checking_thread = nullptr;
  } else {
    buffer.locked = true;
    buffer.sound = false;
  }
  buffer.signature = _DEBUG_SIGNATURE;
  buffer.busy = false;
  return &buffer;
}
