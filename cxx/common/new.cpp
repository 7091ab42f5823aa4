// The allocation operators. Those that a program may replace are weak, which keeps the compiler from binding
// one to another: the rest then use the replacement.
#include <malloc.h>
#include <qel/kit.h>

#include <new>

#include "common/static_table.h"
#include "common/thread_area.h"

__qel_function __new_handler;
unsigned char __new_throws_exception_flag;

namespace {

// Given up at the first failure, so that a handler or a throw has a little memory to work with.
constexpr size_t kReserveSize = 256;

// The reserve comes from the run-time heap, whatever the caller's default heap is: a heap of the program's
// own may be destroyed, and its memory put to other uses, while the reserve waits for the next failure.
struct PlainMemory {
  static inline void* reserve;
  void* allocate(size_t size) const { return malloc(size); }
  void* allocate_reserve() const { return _umalloc_ptr(_runtime_heap(), kReserveSize); }
  static void free_reserve(void* block) { free(block); }
};

// The memory of what the library keeps until it is unloaded. It shares the reserve with operator new.
struct LastingMemory : PlainMemory {
  void* allocate(size_t size) const { return _umalloc_ptr(_runtime_heap(), size); }
};

struct DebugMemory {
  const char* file;
  size_t line;

  static inline void* reserve;
  void* allocate(size_t size) const { return _debug_malloc(size, file, line); }
  void* allocate_reserve() const { return _debug_umalloc(_runtime_heap(), kReserveSize, file, line); }
  static void free_reserve(void* block) { _debug_free(block, "./dnewop", 47); }
};

// The heap may call a get-more function that leaves by a throw, which would keep the lock, so the lock is
// taken only to put the block in place. Of two threads that found no reserve, the second gives its block
// back.
template <class Memory>
[[gnu::cold, gnu::noinline]] void create_reserve(Memory memory) {
  void* reserve = memory.allocate_reserve();
  {
    std::_Lockit lock(std::_Lockit::_Mallocs);
    if (!Memory::reserve)
      __atomic_store_n(&Memory::reserve, replace<void*>(reserve, nullptr), __ATOMIC_RELAXED);
  }
  if (reserve) Memory::free_reserve(reserve);
}

template <class Memory>
void release_reserve() {
  std::_Lockit lock(std::_Lockit::_Mallocs);
  if (Memory::reserve) Memory::free_reserve(Memory::reserve);
  __atomic_store_n(&Memory::reserve, nullptr, __ATOMIC_RELAXED);
}

// After a failure. Each gives whether a handler has run, so that another attempt is due.
template <class Memory>
[[gnu::cold, gnu::noinline]] bool recover() {
  release_reserve<Memory>();
  return allowing(kBadAlloc, [] {
    std::new_handler handler = handler_in_force(&__ThreadArea::new_handler, __new_handler);
    if (handler)
      handler();
    else if (__new_throws_exception_flag)
      std::_Nomemory();
    return handler != nullptr;
  });
}

[[gnu::cold]] bool recover_nothrow() {
  return allowing(kNothing, [] {
    if (std::new_handler own = thread_handler(&__ThreadArea::new_handler)) {
      own();
      return true;
    }
    std::new_handler global = __new_handler;
    return global && !catches(kBadAlloc, global);
  });
}

template <class Memory>
void* allocate_until(bool recovered(), Memory memory, size_t size) {
  for (;;) {
    if (void* block = memory.allocate(max<size_t>(size, 1))) return block;
    if (!recovered()) return nullptr;
  }
}

template <class Memory>
void* allocate(Memory memory, size_t size) {
  if (!__atomic_load_n(&Memory::reserve, __ATOMIC_RELAXED)) create_reserve(memory);
  return allocate_until(recover<Memory>, memory, size);
}

}  // namespace

// The reserve lies in the C library's heap, which outlives this library: it would be lost at each load and
// unload of the library by a module. No other thread runs the library now, and the lock has gone with the
// exit list. The debug reserve stays: freeing it checks the heap, and a report and abort from the end of a
// process would lose the output that the streams still hold.
void release_new_reserve() {
  if (PlainMemory::reserve) PlainMemory::free_reserve(PlainMemory::reserve);
  PlainMemory::reserve = nullptr;
}

using Nothrow = const std::nothrow_t&;

std::new_handler std::set_new_handler(new_handler handler) noexcept {
  return replace(__new_handler, handler);
}

std::new_handler std::_set_mt_new_handler(new_handler handler) noexcept {
  return set_thread_handler(&__ThreadArea::new_handler, handler);
}

bool std::__set_new_throws_exception(bool on) {
  return replace<unsigned char>(__new_throws_exception_flag, on);
}

[[gnu::weak]] void* operator new(size_t size) { return allocate(PlainMemory(), size); }

// The form above under a name that a program cannot take over.
[[gnu::visibility("hidden"), gnu::malloc, gnu::alloc_size(1)]] extern void* own_operator_new(size_t)
    __attribute__((alias("_Znwj")));

[[gnu::weak]] void* operator new[](size_t size) {
  return allowing(kBadAlloc, [&] { return operator new(size); });
}

[[gnu::visibility("hidden"), gnu::malloc, gnu::alloc_size(1)]] extern void* own_operator_new_array(size_t)
    __attribute__((alias("_Znaj")));

// The library's own operators would take these blocks from the caller's default heap. A program's own
// operator new sees the call, and its operator delete frees the block.
void* lasting_new(size_t size) {
  if (&own_operator_new != static_cast<void* (*)(size_t)>(&::operator new)) return operator new(size);
  return allocate(LastingMemory(), size);
}

void* lasting_new_array(size_t size) {
  if (&own_operator_new_array != static_cast<void* (*)(size_t)>(&::operator new[]) ||
      &own_operator_new != static_cast<void* (*)(size_t)>(&::operator new))
    return operator new[](size);
  return allowing(kBadAlloc, [&] { return allocate(LastingMemory(), size); });
}

[[gnu::weak]] void* operator new(size_t size, Nothrow) noexcept {
  // What comes from here may reach the program's own operator delete, which knows only the memory of its own
  // operator new.
  if (&own_operator_new != static_cast<void* (*)(size_t)>(&::operator new)) {
    void* block = nullptr;
    return allowing(kNothing, [&] {
      catches(kBadAlloc, [&] { block = operator new(size); });
      return block;
    });
  }
  return allocate_until(recover_nothrow, PlainMemory(), size);
}

[[gnu::weak]] void* operator new[](size_t size, Nothrow tag) noexcept { return operator new(size, tag); }
void* operator new(size_t, void* place) noexcept { return place; }
void* operator new[](size_t, void* place) noexcept { return place; }

[[gnu::weak]] void operator delete(void* block) noexcept {
  if (block) free(block);
}

[[gnu::weak]] void operator delete[](void* block) noexcept { operator delete(block); }
[[gnu::weak]] void operator delete(void* block, size_t) noexcept { operator delete(block); }
[[gnu::weak]] void operator delete[](void* block, size_t) noexcept { operator delete[](block); }
[[gnu::weak]] void operator delete(void* block, Nothrow) noexcept { operator delete(block); }
[[gnu::weak]] void operator delete[](void* block, Nothrow) noexcept { operator delete(block); }

// ---- The debug forms ----

[[gnu::weak]] void* operator new(size_t size, const char* file, size_t line) {
  return allocate(DebugMemory{file, line}, size);
}

[[gnu::weak]] void* operator new[](size_t size, const char* file, size_t line) {
  return allowing(kBadAlloc, [&] { return operator new(size, file, line); });
}

[[gnu::weak]] void* operator new(size_t size, const char* file, size_t line, Nothrow) noexcept {
  return allocate_until(recover_nothrow, DebugMemory{file, line}, size);
}

[[gnu::weak]] void* operator new[](size_t size, const char* file, size_t line, Nothrow tag) noexcept {
  return operator new(size, file, line, tag);
}

void* operator new(size_t, const char*, size_t, void* place) noexcept { return place; }
void* operator new[](size_t, const char*, size_t, void* place) noexcept { return place; }

[[gnu::weak]] void operator delete(void* block, const char* file, size_t line) noexcept {
  if (block) _debug_free(block, file, line);
}

[[gnu::weak]] void operator delete[](void* block, const char* file, size_t line) noexcept {
  operator delete(block, file, line);
}

[[gnu::weak]] void operator delete(void* block, const char* file, size_t line, Nothrow) noexcept {
  _debug_free(block, file, line);
}

[[gnu::weak]] void operator delete[](void* block, const char* file, size_t line, Nothrow) noexcept {
  operator delete(block, file, line);
}
