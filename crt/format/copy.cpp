// memcpy, memmove and memset, and the choice of the forms that the library and compiled code use. The plain
// copies align the destination, the P6 forms the source, whether they move words or vectors.
#include <qel/compiler.h>
#include <qel/sys.h>
#include <string.h>

#include "format/strings.h"
#include "format/word.h"

namespace {

constexpr size_t kStride = 4 * sizeof(Word);
// From here on the string instructions repay the time that they take to start.
constexpr size_t kStringMoveThreshold = 2048;

enum Aligned { kDestination, kSource };

// Sixteen bytes; every load comes before the first store.
void move_stride(char* to, const char* from) {
  Word a = word_at(from), b = word_at(from, 4), c = word_at(from, 8), d = word_at(from, 12);
  word_at(to) = a, word_at(to, 4) = b, word_at(to, 8) = c, word_at(to, 12) = d;
}

template <Aligned kSide>
size_t misalignment(const char* to, const char* from) {
  return reinterpret_cast<uintptr_t>(kSide == kSource ? from : to) % sizeof(Word);
}

template <Aligned kSide>
[[gnu::always_inline]] inline void move_forwards(char* to, const char* from, size_t n) {
  if (n >= 4 * kStride) {
    size_t head = -misalignment<kSide>(to, from) % sizeof(Word);
    move_short(to, from, head);
    to += head, from += head, n -= head;
    if (n >= kStringMoveThreshold) {
      size_t words = n / sizeof(Word);
      asm volatile("rep movsl" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
      n %= sizeof(Word);
    }
    for (; n >= 4 * kStride; to += 4 * kStride, from += 4 * kStride, n -= 4 * kStride)
#pragma GCC unroll 16
      for (size_t i = 0; i < 4 * kStride; i += sizeof(Word)) word_at(to, i) = word_at(from, i);
  }
  for (; n > kStride; to += kStride, from += kStride, n -= kStride) move_stride(to, from);
  move_short(to, from, n);
}

template <Aligned kSide>
void move_backwards(char* to, const char* from, size_t n) {
  size_t tail = misalignment<kSide>(to + n, from + n);
  n -= tail;
  move_short(to + n, from + n, tail);
#pragma GCC unroll 4
  for (; n > kStride; n -= kStride) move_stride(to + n - kStride, from + n - kStride);
  move_short(to, from, n);
}

template <Aligned kSide>
[[gnu::always_inline]] inline void* copy(void* to, const void* from, size_t n) {
  move_forwards<kSide>(static_cast<char*>(to), static_cast<const char*>(from), n);
  return to;
}

template <Aligned kSide>
[[gnu::always_inline]] inline void* move(void* to, const void* from, size_t n) {
  if (n <= kStride || reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from) >= n)
    return copy<kSide>(to, from, n);
  move_backwards<kSide>(static_cast<char*>(to), static_cast<const char*>(from), n);
  return to;
}

bool has_cpuid() {
  constexpr unsigned kIdentificationFlag = 1 << 21;
  unsigned flags = __builtin_ia32_readeflags_u32();
  __builtin_ia32_writeeflags_u32(flags ^ kIdentificationFlag);
  bool toggled = (__builtin_ia32_readeflags_u32() ^ flags) & kIdentificationFlag;
  __builtin_ia32_writeeflags_u32(flags);
  return toggled;
}

struct CpuidLeaf {
  unsigned eax, edx;
};

// The processor must have the instruction and the leaf.
CpuidLeaf cpuid(unsigned leaf) {
  unsigned edx;
  asm("cpuid" : "+a"(leaf), "=d"(edx) : : "ebx", "ecx");
  return {leaf, edx};
}

// 0 without CPUID, else the highest standard leaf less 1.
unsigned __cpu_is_p6() { return has_cpuid() ? cpuid(0).eax - 1 : 0; }

// Leaf 1 reports SSE2 in bit 26 of EDX; every processor with the instruction has that leaf, so leaf 0 need
// not be asked first, which spares a trap to the hypervisor on a virtual machine. QEL_SSE2=off keeps to the
// word forms all the same.
[[gnu::constructor]] void find_sse2() {
  constexpr unsigned kSse2 = 1 << 26;
  if (!has_cpuid() || !(cpuid(1).edx & kSse2)) return;
  const char* setting = _SysScanEnv("QEL_SSE2");
  use_sse2 = !(setting && strcmpi(setting, "off") == 0);
}

void select_copies() {
  bool p6 = __cpu_is_p6();
  _pfmemcpy = p6 ? _p6memcpy : memcpy;
  _pfmemmove = p6 ? _p6memmove : memmove;
}

void* __pfmemcpy_first(void* to, const void* from, size_t n) {
  select_copies();
  return _pfmemcpy(to, from, n);
}

void* __pfmemmove_first(void* to, const void* from, size_t n) {
  select_copies();
  return _pfmemmove(to, from, n);
}

// The word forms stay out of line, so that each entry is no more than a test and a jump.
template <Aligned kSide>
[[gnu::noinline]] void* copy_words(void* to, const void* from, size_t n) {
  return copy<kSide>(to, from, n);
}

template <Aligned kSide>
[[gnu::noinline]] void* move_words(void* to, const void* from, size_t n) {
  return move<kSide>(to, from, n);
}

}  // namespace

void* (*_pfmemcpy)(void*, const void*, size_t) = __pfmemcpy_first;
void* (*_pfmemmove)(void*, const void*, size_t) = __pfmemmove_first;

bool use_sse2;

// Up to 16 bytes the vectors have nothing to add.
extern "C" void* memcpy(void* to, const void* from, size_t n) {
  return n > kStride && use_sse2 ? sse2::memcpy(to, from, n) : copy_words<kDestination>(to, from, n);
}
extern "C" void* _p6memcpy(void* to, const void* from, size_t n) {
  return n > kStride && use_sse2 ? sse2::_p6memcpy(to, from, n) : copy_words<kSource>(to, from, n);
}
extern "C" void* memmove(void* to, const void* from, size_t n) {
  return n > kStride && use_sse2 ? sse2::memmove(to, from, n) : move_words<kDestination>(to, from, n);
}
extern "C" void* _p6memmove(void* to, const void* from, size_t n) {
  return n > kStride && use_sse2 ? sse2::_p6memmove(to, from, n) : move_words<kSource>(to, from, n);
}

void fill_bytes(void* start, uint8_t byte, size_t n) {
  if (n >= kStride && use_sse2) return sse2::fill_bytes(start, byte, n);
  auto* to = static_cast<char*>(start);
  if (n < sizeof(Word)) {
    if (n) to[0] = to[n / 2] = to[n - 1] = byte;
    return;
  }
  // The ragged ends first; the words between them can then be aligned.
  Word pattern = byte * kEachByte;
  char* last = to + n - sizeof(Word);
  word_at(to) = word_at(last) = pattern;
  to += sizeof(Word) - reinterpret_cast<uintptr_t>(to) % sizeof(Word);
  if (n >= kStringMoveThreshold) {
    size_t words = (last + sizeof(Word) - to) / sizeof(Word);
    asm volatile("rep stosl" : "+D"(to), "+c"(words) : "a"(pattern) : "memory");
  }
  for (; last - to >= ptrdiff_t{4 * kStride}; to += 4 * kStride)
#pragma GCC unroll 16
    for (size_t i = 0; i < 4 * kStride; i += sizeof(Word)) word_at(to, i) = pattern;
  for (; to < last; to += sizeof(Word)) word_at(to) = pattern;
}

extern "C" void* memset(void* to, int c, size_t n) {
  fill_bytes(to, c, n);
  return written(to, n);
}
