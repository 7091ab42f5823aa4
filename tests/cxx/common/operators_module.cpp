// A module that allocates in every form, with operators of its own when OWN_OPERATORS is defined. Its blocks
// carry a mark in front, by which its operator delete knows them, as an allocator of its own would.
#include <stdlib.h>

#include <new>

struct Counts {
  int made, live, foreign;
};

static Counts counts;

#ifdef OWN_OPERATORS
namespace {
constexpr unsigned kMark = 0x0dd5b10c;
constexpr size_t kHeader = 8;
}  // namespace

void* operator new(size_t size) {
  auto* block = static_cast<unsigned*>(malloc(size + kHeader));
  if (!block) return nullptr;
  *block = kMark;
  ++counts.made, ++counts.live;
  return reinterpret_cast<char*>(block) + kHeader;
}

#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void* object) noexcept {
  if (!object) return;
  auto* block = reinterpret_cast<unsigned*>(static_cast<char*>(object) - kHeader);
  if (*block != kMark) return ++counts.foreign, free(object);
  *block = 0;
  --counts.live;
  free(block);
}
#endif

// g++ may drop a new-expression whose result goes straight to a delete-expression.
template <class T>
T* kept(T* object) {
  asm volatile("" : : "r"(object) : "memory");
  return object;
}

struct Plain {
  int a, b;
};

struct Destroyed {  // whose arrays have a cookie, and are deleted with their size
  int a;
  ~Destroyed() { kept(this); }
};

struct Polymorphic {
  virtual ~Polymorphic() {}
};

// Nine allocations.
extern "C" const Counts* every_form() {
  delete kept(new Plain);
  delete kept(new Polymorphic);
  delete kept(new Destroyed);
  delete[] kept(new Plain[3]);
  delete[] kept(new Destroyed[3]);
  delete kept(new (std::nothrow) Plain);
  delete[] kept(new (std::nothrow) Destroyed[2]);
  operator delete(kept(operator new(5, std::nothrow)), std::nothrow);
  operator delete[](kept(operator new[](5, std::nothrow)), std::nothrow);
  return &counts;
}
