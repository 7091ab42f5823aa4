/*
 * Collects return addresses by following saved frame pointers, and prints such an array as
 * functions and source lines or queues it for a debugger. Frames are probed before they are read:
 * an exception handler turns a fault into a jump back to _probe_read, which then gives null. Each
 * printed line is built in a fixed buffer on the stack.
 */
#include "memory/debug/traceback.h"

#include "core/guard.h"
#include "core/message.h"
#include "format/strings.h"
#include "memory/debug/debugger.h"
#include "memory/debug/settings.h"
#include "memory/debug/symbols.h"

namespace {

struct Probe : HandlerFrame {
  Probe() : HandlerFrame(on_fault) {}

  // A read near the end of the stack looks like an overflow. A signal is not ours to swallow.
  static int on_fault(HostExceptionReport* report, HostExceptionRegistration* record, HostContext*, void*) {
    bool unreadable = report->number == HOST_EXC_ACCESS_VIOLATION ||
                      report->number == HOST_EXC_IN_PAGE_ERROR || report->number == HOST_EXC_STACK_OVERFLOW;
    // Handlers are also called while frames are being unwound, and a jump from there would cut
    // into that unwinding.
    if (unreadable && !(report->flags & HOST_REPORT_UNWINDING))
      longjmp(static_cast<Probe*>(record)->failed, 1);
    return HOST_CONTINUE_SEARCH;
  }

  jmp_buf failed;
};

struct StackFrame {
  const StackFrame* older;
  void* return_address;
};

class Line {
 public:
  void add(const char* text) {
    size_t length = strlen(text);
    memcpy(extend(length), text, length);
  }
  void add_blanks(size_t count) { fill_bytes(extend(count), ' ', count); }
  char* extend(size_t count) { return text_ + (length_ += count) - count; }

  size_t length() const { return length_; }
  void print() const { write_message_line(text_, length_); }

 private:
  // extend checks no bound. The longest line, with two names of 255 characters, takes 539, and
  // this holds at least 576.
  char text_[sizeof(CodePlace) + 64];
  size_t length_ = 0;
};

//                         main + 2f           [example.c:12]
void describe(Line& line, const CodePlace& place) {
  constexpr size_t kNameWidth = 29, kSourceColumn = 45, kLeastGap = 5;
  const char* name = *place.name ? place.name : "?";
  char digits[sizeof "ffffffff"];
  line.add_blanks(kNameWidth - min(strlen(name), kNameWidth));
  line.add(name);
  line.add(" + ");
  line.add(_ultoa(place.displacement, digits, 16));
  if (!*place.file) return;
  // "main + 2f" ends at column 34 and gets 11 blanks; a line already 43 long gets the least gap of
  // 5.
  line.add_blanks(max(kSourceColumn, line.length() + kLeastGap) - line.length());
  line.add("[");
  line.add(place.file);
  line.add(":");
  line.add(Decimal(place.line));
  line.add("]");
}

void print_frame(const void* address) {
  // 21 + 8 = 29, so a bare address ends in the column where names end.
  constexpr size_t kIndent = 21, kDigits = 8;
  Line line;
  if (CodePlace place; _symtab_lookup(address, place)) {
    describe(line, place);
  } else {
    line.add_blanks(kIndent);
    put_hex(line.extend(kDigits), kDigits, reinterpret_cast<uintptr_t>(address), 'a');
  }
  line.print();
}

}  // namespace

const void* _probe_read(const void* address, size_t length) {
  const void* volatile start = address;
  Probe probe;
  if (setjmp(probe.failed)) return nullptr;
  // The volatile reads cannot be optimized away. A null address skips the loop and is returned as
  // it is.
  for (size_t i = 0; start && i < length; ++i) [[maybe_unused]] char byte = *at<volatile char>(start, i);
  return start;
}

void _capture_stack(int depth, void** addresses, const void* start) {
  int count = 0;
  for (auto* frame = static_cast<const StackFrame*>(start);
       count < depth && _probe_read(frame, sizeof *frame);) {
    StackFrame seen = *frame;
    addresses[count++] = seen.return_address;
    // Older frames lie at higher addresses. A link that does not go up ends the walk, so a damaged
    // chain cannot loop; the address just stored is kept.
    if (reinterpret_cast<uintptr_t>(seen.older) <= reinterpret_cast<uintptr_t>(frame)) break;
    frame = seen.older;
  }
  fill_bytes(addresses + count, 0, (depth - count) * sizeof *addresses);
}

void _print_traceback(int depth, void* const* addresses) {
  // _symtab_lookup needs this lock, and it is held across the whole trace.
  WalkLock walking("_print_traceback", __LINE__);
  if (debug_settings().debugger) return queue_call_stack(depth, addresses);
  for (int i = 0; i < depth && addresses[i]; ++i) print_frame(addresses[i]);
}
