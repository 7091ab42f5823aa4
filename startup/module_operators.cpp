// A module's own operator new and operator delete serve its other forms too, as a program's serve the
// program's. The C++ library's forms call on to the program's operators or to its own, never to a module's,
// which the dynamic linker keeps out of the library's sight. So the driver wraps the forms in a module, whose
// calls of one come here: on to the form that its name stands for, unless the module has an operator of its
// own behind that form and not the form itself. A module takes this file only when it calls one of them.
//
// The forms that run a handler loop or an exception specification of their own in the library (the nothrow
// operator new, and the plain and debug operator new[]) then call the module's operator alone: what it throws
// passes on unchanged.
#include <stdint.h>

#include <new>

extern "C" [[gnu::visibility("hidden")]] const char __ehdr_start[], _end[];

namespace {

using Nothrow = const std::nothrow_t&;

// The module's image runs from its ELF header to the end of its data.
template <class Function>
bool is_own(Function* function) {
  return uintptr_t(function) - uintptr_t(__ehdr_start) < uintptr_t(_end) - uintptr_t(__ehdr_start);
}

bool own_new() { return is_own(static_cast<void* (*)(size_t)>(::operator new)); }
bool own_delete() { return is_own(static_cast<void (*)(void*) noexcept>(::operator delete)); }
bool own_debug_new() { return is_own(static_cast<void* (*)(size_t, const char*, size_t)>(::operator new)); }
bool own_debug_nothrow_new() {
  return is_own(static_cast<void* (*)(size_t, const char*, size_t, Nothrow) noexcept>(::operator new));
}
bool own_debug_delete() {
  return is_own(static_cast<void (*)(void*, const char*, size_t) noexcept>(::operator delete));
}

// Whether the form that the name stands for is the one to call: it is the module's own, or there is no
// operator of the module's behind it.
template <class Form>
bool stands(Form* form, bool own_operator_behind) {
  return is_own(form) || !own_operator_behind;
}

}  // namespace

// The forms as the names stand for them: the module's own, or the library's.
#pragma GCC visibility push(default)
extern "C" void* __real__Znaj(size_t);
extern "C" void* __real__ZnwjRKSt9nothrow_t(size_t, Nothrow) noexcept;
extern "C" void* __real__ZnajRKSt9nothrow_t(size_t, Nothrow) noexcept;
extern "C" void __real__ZdaPv(void*) noexcept;
extern "C" void __real__ZdlPvj(void*, size_t) noexcept;
extern "C" void __real__ZdaPvj(void*, size_t) noexcept;
extern "C" void __real__ZdlPvRKSt9nothrow_t(void*, Nothrow) noexcept;
extern "C" void __real__ZdaPvRKSt9nothrow_t(void*, Nothrow) noexcept;
extern "C" void* __real__ZnajPKcj(size_t, const char*, size_t);
extern "C" void* __real__ZnajPKcjRKSt9nothrow_t(size_t, const char*, size_t, Nothrow) noexcept;
extern "C" void __real__ZdaPvPKcj(void*, const char*, size_t) noexcept;
extern "C" void __real__ZdaPvPKcjRKSt9nothrow_t(void*, const char*, size_t, Nothrow) noexcept;
#pragma GCC visibility pop

#pragma GCC visibility push(hidden)

extern "C" void* __wrap__Znaj(size_t size) {
  return stands(__real__Znaj, own_new()) ? __real__Znaj(size) : ::operator new(size);
}

extern "C" void* __wrap__ZnwjRKSt9nothrow_t(size_t size, Nothrow tag) noexcept {
  return stands(__real__ZnwjRKSt9nothrow_t, own_new()) ? __real__ZnwjRKSt9nothrow_t(size, tag)
                                                       : ::operator new(size);
}

extern "C" void* __wrap__ZnajRKSt9nothrow_t(size_t size, Nothrow tag) noexcept {
  return stands(__real__ZnajRKSt9nothrow_t, own_new() || is_own(__real__ZnwjRKSt9nothrow_t))
             ? __real__ZnajRKSt9nothrow_t(size, tag)
             : ::operator new(size, tag);
}

extern "C" void __wrap__ZdaPv(void* block) noexcept {
  stands(__real__ZdaPv, own_delete()) ? __real__ZdaPv(block) : ::operator delete(block);
}

extern "C" void __wrap__ZdlPvj(void* block, size_t size) noexcept {
  stands(__real__ZdlPvj, own_delete()) ? __real__ZdlPvj(block, size) : ::operator delete(block);
}

extern "C" void __wrap__ZdaPvj(void* block, size_t size) noexcept {
  stands(__real__ZdaPvj, own_delete() || is_own(__real__ZdaPv)) ? __real__ZdaPvj(block, size)
                                                                : ::operator delete[](block);
}

extern "C" void __wrap__ZdlPvRKSt9nothrow_t(void* block, Nothrow tag) noexcept {
  stands(__real__ZdlPvRKSt9nothrow_t, own_delete()) ? __real__ZdlPvRKSt9nothrow_t(block, tag)
                                                    : ::operator delete(block);
}

extern "C" void __wrap__ZdaPvRKSt9nothrow_t(void* block, Nothrow tag) noexcept {
  stands(__real__ZdaPvRKSt9nothrow_t, own_delete()) ? __real__ZdaPvRKSt9nothrow_t(block, tag)
                                                    : ::operator delete(block);
}

// ---- The debug forms ----

extern "C" void* __wrap__ZnajPKcj(size_t size, const char* file, size_t line) {
  return stands(__real__ZnajPKcj, own_debug_new()) ? __real__ZnajPKcj(size, file, line)
                                                   : ::operator new(size, file, line);
}

extern "C" void* __wrap__ZnajPKcjRKSt9nothrow_t(size_t size, const char* file, size_t line,
                                                Nothrow tag) noexcept {
  return stands(__real__ZnajPKcjRKSt9nothrow_t, own_debug_nothrow_new())
             ? __real__ZnajPKcjRKSt9nothrow_t(size, file, line, tag)
             : ::operator new(size, file, line, tag);
}

extern "C" void __wrap__ZdaPvPKcj(void* block, const char* file, size_t line) noexcept {
  stands(__real__ZdaPvPKcj, own_debug_delete()) ? __real__ZdaPvPKcj(block, file, line)
                                                : ::operator delete(block, file, line);
}

extern "C" void __wrap__ZdaPvPKcjRKSt9nothrow_t(void* block, const char* file, size_t line,
                                                Nothrow tag) noexcept {
  stands(__real__ZdaPvPKcjRKSt9nothrow_t, own_debug_delete())
      ? __real__ZdaPvPKcjRKSt9nothrow_t(block, file, line, tag)
      : ::operator delete(block, file, line);
}

#pragma GCC visibility pop
