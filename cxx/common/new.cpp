// The allocation operators. Being weak keeps the compiler from binding one to another, so that a program's
// replacement is used by the rest.
#include <stdlib.h>

#include <new>

[[gnu::weak]] void* operator new(size_t size) { return malloc(size ? size : 1); }
[[gnu::weak]] void* operator new[](size_t size) { return operator new(size); }
[[gnu::weak]] void operator delete(void* block) noexcept { free(block); }
[[gnu::weak]] void operator delete[](void* block) noexcept { operator delete(block); }
[[gnu::weak]] void operator delete(void* block, size_t) noexcept { operator delete(block); }
[[gnu::weak]] void operator delete[](void* block, size_t) noexcept { operator delete[](block); }
