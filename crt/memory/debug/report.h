// What the debug layer says about damage, and the pieces that a dump shares with it.
#pragma once

#include "core/message.h"
#include "memory/check.h"
#include "memory/debug/caller.h"

// Reports, gives up `walking` and the lock of `locked_heap` (which may be null), and aborts. During a
// debugger's own check it jumps back there instead.
[[noreturn]] void _mem_error(const Finding& found, _Heap locked_heap, const Caller& caller,
                             WalkLock& walking);

// Where a debug block was allocated: the source line, then the call stack.
void print_origin(const _HeapControl* heap, const _DebugRecord& record);

// An address or a size as an insert.
class Hexadecimal {
 public:
  explicit Hexadecimal(size_t value) { put_hex(text_ + 2, 8, value, 'a'); }
  explicit Hexadecimal(const void* address) : Hexadecimal(reinterpret_cast<uintptr_t>(address)) {}
  operator const char*() const { return text_; }

 private:
  char text_[sizeof "0x12345678"] = "0x";
};
