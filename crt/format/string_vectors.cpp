// The string and memory functions in 16-byte SSE2 vectors. The rest of the library is built for a plain i386
// and its x87, so nothing here runs unless start-up has found the unit (`use_sse2`).
//
// Reads: an aligned vector lies within one page, so one that holds a byte of the string or of the memory may
// be read whole. An unaligned one is read only where every byte that it covers is known to exist. Writes
// touch exactly the bytes that the function is to write.
//
// Stack: a caller may align the stack to only 4 bytes, where the compiler takes 16 for granted. Each entry
// realigns it should a vector ever have to wait on the stack, which costs nothing while none does; every
// helper is inlined into the entries.
#include "format/strings.h"
#include "format/two_way.h"
#include "format/word.h"

#pragma GCC push_options
#pragma GCC target("sse2")

namespace {

typedef char Vector __attribute__((vector_size(16), may_alias));
typedef char LooseVector __attribute__((vector_size(16), may_alias, aligned(1)));
typedef uint16_t UnitVector __attribute__((vector_size(16)));

constexpr size_t kVector = sizeof(Vector);
// A loop's step: four vectors, which lie within one page once the first is aligned to it.
constexpr size_t kLine = 4 * kVector;
constexpr size_t kPage = 4096;
constexpr unsigned kAllBytes = 0xFFFF;

// The bytes of an address beyond a multiple of `unit`.
[[gnu::always_inline]] inline size_t offset_in(const void* address, size_t unit) {
  return reinterpret_cast<uintptr_t>(address) % unit;
}

[[gnu::always_inline]] inline Vector load(const void* aligned) {
  return *static_cast<const Vector*>(aligned);
}
[[gnu::always_inline]] inline Vector load_loose(const void* address) {
  return *static_cast<const LooseVector*>(address);
}
[[gnu::always_inline]] inline void store(void* aligned, Vector v) { *static_cast<Vector*>(aligned) = v; }
[[gnu::always_inline]] inline void store_loose(void* address, Vector v) {
  *static_cast<LooseVector*>(address) = v;
}

// A bit for each byte, its top bit.
[[gnu::always_inline]] inline unsigned bits(Vector v) { return __builtin_ia32_pmovmskb128(v); }

// Ones in every byte of each lane, as wide as Char, where the two are equal.
template <class Char>
[[gnu::always_inline]] inline Vector same(Vector a, Vector b) {
  if constexpr (sizeof(Char) == 1) return (Vector)(a == b);
  return (Vector)((UnitVector)a == (UnitVector)b);
}

template <class Char>
[[gnu::always_inline]] inline Vector spread(Char c) {
  if constexpr (sizeof(Char) == 1) return Vector{} + char(c);
  return (Vector)(UnitVector{} + uint16_t(c));
}

template <class Char>
[[gnu::always_inline]] inline Char unit_at(const char* address) {
  return *reinterpret_cast<const Char*>(address);
}

// Byte offsets from bit masks. A lane of a wide character sets the bits of both of its bytes.
[[gnu::always_inline]] inline size_t first(unsigned marks) { return __builtin_ctz(marks); }
template <class Char>
[[gnu::always_inline]] inline size_t last(unsigned marks) {
  return 31 - __builtin_clz(marks) - (sizeof(Char) - 1);
}

// Of each pair of bytes.
[[gnu::always_inline]] inline Vector least(Vector a, Vector b) {
  return (Vector)__builtin_ia32_pminub128(a, b);
}

template <class Char>
[[gnu::always_inline]] inline unsigned zero_lanes(Vector v) {
  return bits(same<Char>(v, Vector{}));
}

// Whether any of four vectors has a zero lane. Bytes have an unsigned minimum; 16-bit lanes do not.
template <class Char>
[[gnu::always_inline]] inline bool any_zero_lane(Vector a, Vector b, Vector c, Vector d) {
  if constexpr (sizeof(Char) == 1) return zero_lanes<Char>(least(least(a, b), least(c, d)));
  Vector zero = {};
  return bits(same<Char>(a, zero) | same<Char>(b, zero) | same<Char>(c, zero) | same<Char>(d, zero));
}

// The first lane from `start` on that `key`, from a vector to one of the same lanes, makes zero. Within a
// bound of `limit` bytes, when there is one: else null. Every vector read is aligned and holds a byte before
// the hit or the bound.
template <class Char, bool kBounded, class Key>
[[gnu::always_inline]] inline const char* scan(const void* start, size_t limit, Key key) {
  if (kBounded && !limit) return nullptr;
  size_t before = offset_in(start, kVector);
  const char* block = static_cast<const char*>(start) - before;
  // Counted from `block`. Memory ends before the address space does, so a larger bound is none.
  size_t left = limit > SIZE_MAX - before ? SIZE_MAX : limit + before;
  auto within = [&](size_t at) { return !kBounded || at < left ? block + at : nullptr; };
  if (unsigned found = zero_lanes<Char>(key(load(block))) >> before << before) return within(first(found));
  // Single vectors up to a line, then lines.
  for (;;) {
    if (kBounded && left <= kVector) return nullptr;
    block += kVector, left -= kVector;
    if (offset_in(block, kLine) == 0) break;
    if (unsigned found = zero_lanes<Char>(key(load(block)))) return within(first(found));
  }
  for (;; block += kLine, left -= kLine) {
    Vector a = key(load(block)), b = key(load(block + kVector)), c = key(load(block + 2 * kVector)),
           d = key(load(block + 3 * kVector));
    if (any_zero_lane<Char>(a, b, c, d)) {
      unsigned front = zero_lanes<Char>(a) | zero_lanes<Char>(b) << kVector;
      return within(front ? first(front)
                          : 2 * kVector + first(zero_lanes<Char>(c) | zero_lanes<Char>(d) << kVector));
    }
    if (kBounded && left <= kLine) return nullptr;
  }
}

// Within `limit` characters, or none when unbounded.
template <bool kBounded, class Char>
[[gnu::always_inline]] inline const Char* find_unit(const Char* text, Char c, size_t limit = SIZE_MAX) {
  Vector wanted = spread(c);
  size_t bytes = limit > SIZE_MAX / sizeof(Char) ? SIZE_MAX : limit * sizeof(Char);
  return reinterpret_cast<const Char*>(
      scan<Char, kBounded>(text, bytes, [=](Vector v) { return v ^ wanted; }));
}

// Zero in the lanes that hold c or the terminator.
template <class Char>
[[gnu::always_inline]] inline Vector unit_or_end_key(Vector v, Vector wanted) {
  if constexpr (sizeof(Char) == 1) return least(v ^ wanted, v);
  return v & ~same<Char>(v, wanted);
}

template <class Char>
[[gnu::always_inline]] inline const Char* find_unit_or_end(const Char* text, Char c) {
  Vector wanted = spread(c);
  return reinterpret_cast<const Char*>(
      scan<Char, false>(text, SIZE_MAX, [=](Vector v) { return unit_or_end_key<Char>(v, wanted); }));
}

// Each place that holds the pattern's first character is tried as it turns up in a vector, until that has
// cost more than the text passed over warrants: `rest` then says where the linear search takes over.
template <class Char>
[[gnu::always_inline]] inline const Char* find_pattern(const Char* text, const Char* pattern,
                                                       const Char*& rest) {
  Vector wanted = spread(*pattern);
  size_t compared = 0;
  size_t before = offset_in(text, kVector);
  const char* block = reinterpret_cast<const char*>(text) - before;
  unsigned places = zero_lanes<Char>(unit_or_end_key<Char>(load(block), wanted)) >> before << before;
  for (;;) {
    // One bit for each lane, that of its first byte.
    if (sizeof(Char) > 1) places &= 0x5555;
    for (; places; places &= places - 1) {
      auto* place = reinterpret_cast<const Char*>(block + first(places));
      if (!*place) return nullptr;
      size_t i = 1;
      while (pattern[i] && place[i] == pattern[i]) ++i;
      if (!pattern[i]) return place;
      // The text ends within the pattern's length, so no later place can hold it.
      if (!place[i]) return nullptr;
      if (two_way::too_costly(compared += i, place - text)) {
        rest = place;
        return nullptr;
      }
    }
    block += kVector;
    places = zero_lanes<Char>(unit_or_end_key<Char>(load(block), wanted));
  }
}

// The first byte from `text` on that lies in one of `kCount` runs, or is the terminator; or, for kSkip, the
// first that lies in none of them, the terminator being never in one. A byte lies in a run when less its
// first value it is at most the span, compared without sign.
template <size_t kCount, bool kSkip>
[[gnu::always_inline]] inline const char* scan_runs(const char* text, const ByteRuns& runs) {
  Vector first[kCount], span[kCount];
  for (size_t i = 0; i < kCount; ++i)
    first[i] = spread(char(runs.first[i])), span[i] = spread(char(runs.span[i]));
  return scan<char, false>(text, SIZE_MAX, [&](Vector v) {
    Vector hits = {};
    for (size_t i = 0; i < kCount; ++i) {
      Vector offset = v - first[i];
      hits |= same<char>(least(offset, span[i]), offset);
    }
    return kSkip ? hits : v & ~hits;
  });
}

// For a count of runs from kCount to the most.
template <bool kSkip, size_t kCount = 1>
[[gnu::always_inline]] inline const char* scan_any_runs(const char* text, const ByteRuns& runs) {
  if constexpr (kCount < ByteRuns::kMost)
    if (runs.count != kCount) return scan_any_runs<kSkip, kCount + 1>(text, runs);
  return scan_runs<kCount, kSkip>(text, runs);
}

template <class Char>
[[gnu::always_inline]] inline const Char* find_last_unit(const Char* text, Char c) {
  Vector wanted = spread(c);
  size_t before = offset_in(text, kVector);
  const char *block = reinterpret_cast<const char*>(text) - before, *last_block = nullptr;
  Vector v = load(block);
  unsigned ends = bits(same<Char>(v, Vector{})) >> before << before;
  unsigned matches = bits(same<Char>(v, wanted)) >> before << before, last_matches = 0;
  while (!ends) {
    if (matches) last_block = block, last_matches = matches;
    v = load(block += kVector);
    ends = bits(same<Char>(v, Vector{}));
    matches = bits(same<Char>(v, wanted));
  }
  // Up to the terminator and taking it in, so that looking for 0 finds it.
  matches &= ((ends & -ends) << sizeof(Char)) - 1;
  if (matches) last_block = block, last_matches = matches;
  return last_block ? reinterpret_cast<const Char*>(last_block + last<Char>(last_matches)) : nullptr;
}

// Whether the 16 bytes at `text`, a position in a string, may be read: they lie within one page, or the
// string goes on past the end of its page, which then is not the last.
template <class Char>
[[gnu::always_inline]] inline bool may_read(const char* text) {
  if (offset_in(text, kPage) <= kPage - kVector) return true;
  size_t before = offset_in(text, kVector);
  return !(bits(same<Char>(load(text - before), Vector{})) >> before);
}

// Zero in the lanes where the strings differ or the first one ends.
template <class Char>
[[gnu::always_inline]] inline Vector stop_key(Vector a, Vector b) {
  return a & same<Char>(a, b);
}

// Whole vectors while the bound, if any, allows, the first string's aligned; the rest by characters.
template <bool kBounded, class Char>
[[gnu::always_inline]] inline int compare_units(const Char* first_text, const Char* second_text,
                                                size_t limit = SIZE_MAX) {
  auto *a = reinterpret_cast<const char*>(first_text), *b = reinterpret_cast<const char*>(second_text);
  size_t left = limit > SIZE_MAX / sizeof(Char) ? SIZE_MAX : limit * sizeof(Char);
  auto difference = [&](unsigned stops) {
    return unit_at<Char>(a + first(stops)) - unit_at<Char>(b + first(stops));
  };
  auto stops_here = [&] { return zero_lanes<Char>(stop_key<Char>(load(a), load_loose(b))); };
  auto advance = [&](size_t bytes) { a += bytes, b += bytes, left -= kBounded ? bytes : 0; };
  if ((!kBounded || left >= kVector) && may_read<Char>(a) && may_read<Char>(b)) {
    if (unsigned stops = zero_lanes<Char>(stop_key<Char>(load_loose(a), load_loose(b))))
      return difference(stops);
    advance(kVector - offset_in(a, kVector));
    for (;;) {
      size_t room = kPage - offset_in(b, kPage), n = (kBounded ? min(room, left) : room) / kVector;
      // Pairs of vectors of the first string, each pair within 32 aligned bytes and so within one page.
      if (sizeof(Char) == 1 && n && offset_in(a, 2 * kVector)) {
        if (unsigned stops = stops_here()) return difference(stops);
        advance(kVector), --n;
      }
      for (; sizeof(Char) == 1 && n >= 2; n -= 2, advance(2 * kVector)) {
        Vector front = stop_key<Char>(load(a), load_loose(b));
        Vector back = stop_key<Char>(load(a + kVector), load_loose(b + kVector));
        if (zero_lanes<Char>(least(front, back)))
          return difference(zero_lanes<Char>(front) | zero_lanes<Char>(back) << kVector);
      }
      for (; n; --n, advance(kVector))
        if (unsigned stops = stops_here()) return difference(stops);
      // The second string's vector would cross into another page.
      if ((kBounded && left < kVector) || !may_read<Char>(b)) break;
      if (unsigned stops = stops_here()) return difference(stops);
      advance(kVector);
    }
  }
  for (; !kBounded || left >= sizeof(Char); a += sizeof(Char), b += sizeof(Char), left -= sizeof(Char))
    if (unit_at<Char>(a) != unit_at<Char>(b) || !unit_at<Char>(a)) return unit_at<Char>(a) - unit_at<Char>(b);
  return 0;
}

// Moves of 0 to 64 bytes; every load comes before the first store.
[[gnu::always_inline]] inline void move_few(char* to, const char* from, size_t n) {
  if (n <= kVector) return move_short(to, from, n);
  Vector a = load_loose(from), b = load_loose(from + n - kVector);
  if (n <= 2 * kVector) return store_loose(to, a), store_loose(to + n - kVector, b);
  Vector c = load_loose(from + kVector), d = load_loose(from + n - 2 * kVector);
  store_loose(to, a), store_loose(to + kVector, c), store_loose(to + n - 2 * kVector, d);
  store_loose(to + n - kVector, b);
}

enum Aligned { kDestination, kSource };

template <Aligned kSide>
[[gnu::always_inline]] inline Vector load_from(const char* from) {
  return kSide == kSource ? load(from) : load_loose(from);
}

template <Aligned kSide>
[[gnu::always_inline]] inline void store_to(char* to, Vector v) {
  kSide == kDestination ? store(to, v) : store_loose(to, v);
}

// Four vectors, all read before any is written.
template <Aligned kSide>
[[gnu::always_inline]] inline void move_line(char* to, const char* from) {
  Vector a = load_from<kSide>(from), b = load_from<kSide>(from + kVector),
         c = load_from<kSide>(from + 2 * kVector), d = load_from<kSide>(from + 3 * kVector);
  store_to<kSide>(to, a), store_to<kSide>(to + kVector, b), store_to<kSide>(to + 2 * kVector, c);
  store_to<kSide>(to + 3 * kVector, d);
}

// More than 64 bytes. The first and the last vector are read before anything is written and are written
// last; between them the aligned side is moved in whole vectors, forwards when the destination lies below the
// source or apart from it, else backwards, so that nothing is read after it has been overwritten.
template <Aligned kSide>
[[gnu::always_inline]] inline void move_long(char* to, const char* from, size_t n, bool forwards) {
  Vector head = load_loose(from), tail = load_loose(from + n - kVector);
  const char* aligned = kSide == kDestination ? to : from;
  if (forwards) {
    size_t i = kVector - offset_in(aligned, kVector);
    for (; n - i > kLine; i += kLine) move_line<kSide>(to + i, from + i);
    for (; n - i > kVector; i += kVector) store_to<kSide>(to + i, load_from<kSide>(from + i));
  } else {
    size_t i = n - offset_in(aligned + n, kVector);
    for (; i > kLine; i -= kLine) move_line<kSide>(to + i - kLine, from + i - kLine);
    for (; i > kVector; i -= kVector) store_to<kSide>(to + i - kVector, load_from<kSide>(from + i - kVector));
  }
  store_loose(to + n - kVector, tail);
  store_loose(to, head);
}

template <Aligned kSide>
[[gnu::always_inline]] inline void* move(void* destination, const void* source, size_t n, bool may_overlap) {
  auto* to = static_cast<char*>(destination);
  auto* from = static_cast<const char*>(source);
  if (n <= kLine) {
    move_few(to, from, n);
  } else {
    move_long<kSide>(to, from, n, !may_overlap || uintptr_t(to) - uintptr_t(from) >= n);
  }
  return destination;
}

// At least 16 bytes of a pattern that repeats every sizeof(Char) bytes, from an address aligned to Char.
[[gnu::always_inline]] inline void fill_vectors(char* to, Vector pattern, size_t n) {
  if (n <= 2 * kVector) return store_loose(to, pattern), store_loose(to + n - kVector, pattern);
  store_loose(to, pattern), store_loose(to + n - kVector, pattern);
  char* end = to + n - kVector;
  char* block = to + kVector - offset_in(to, kVector);
  for (; end - block > ptrdiff_t{kLine}; block += kLine) {
    store(block, pattern), store(block + kVector, pattern), store(block + 2 * kVector, pattern);
    store(block + 3 * kVector, pattern);
  }
  for (; block < end; block += kVector) store(block, pattern);
}

}  // namespace

void* sse2::memcpy(void* to, const void* from, size_t n) { return move<kDestination>(to, from, n, false); }
void* sse2::_p6memcpy(void* to, const void* from, size_t n) { return move<kSource>(to, from, n, false); }
void* sse2::memmove(void* to, const void* from, size_t n) { return move<kDestination>(to, from, n, true); }
void* sse2::_p6memmove(void* to, const void* from, size_t n) { return move<kSource>(to, from, n, true); }

void sse2::fill_bytes(void* to, uint8_t byte, size_t n) {
  fill_vectors(static_cast<char*>(to), spread(char(byte)), n);
}
wchar_t* sse2::wmemset(wchar_t* to, wchar_t c, size_t n) {
  fill_vectors(reinterpret_cast<char*>(to), spread(c), n * sizeof(wchar_t));
  return to;
}

size_t sse2::strlen(const char* text) { return find_unit<false>(text, char(0)) - text; }
size_t sse2::length_of(const char* text, size_t limit) {
  const char* end = find_unit<true>(text, char(0), limit);
  return end ? end - text : limit;
}
size_t sse2::length_of(const wchar_t* text, size_t limit) {
  const wchar_t* end = find_unit<true>(text, wchar_t(0), limit);
  return end ? end - text : limit;
}

void* sse2::memchr(const void* memory, int c, size_t n) {
  return const_cast<char*>(find_unit<true>(static_cast<const char*>(memory), char(c), n));
}
wchar_t* sse2::wmemchr(const wchar_t* memory, wchar_t c, size_t n) {
  return const_cast<wchar_t*>(find_unit<true>(memory, c, n));
}

char* sse2::strchr(const char* text, int c) {
  const char* found = find_unit_or_end(text, char(c));
  return *found == char(c) ? const_cast<char*>(found) : nullptr;
}
wchar_t* sse2::wcschr(const wchar_t* text, wchar_t c) {
  const wchar_t* found = find_unit_or_end(text, c);
  return *found == c ? const_cast<wchar_t*>(found) : nullptr;
}

char* sse2::strrchr(const char* text, int c) { return const_cast<char*>(find_last_unit(text, char(c))); }
wchar_t* sse2::wcsrchr(const wchar_t* text, wchar_t c) {
  return const_cast<wchar_t*>(find_last_unit(text, c));
}

char* sse2::strstr(const char* text, const char* pattern, const char*& rest) {
  return const_cast<char*>(*pattern ? find_pattern(text, pattern, rest) : text);
}
wchar_t* sse2::wcsstr(const wchar_t* text, const wchar_t* pattern, const wchar_t*& rest) {
  return const_cast<wchar_t*>(*pattern ? find_pattern(text, pattern, rest) : text);
}

char* sse2::find_member(const char* text, const ByteRuns& runs) {
  if (!runs.count) return const_cast<char*>(find_unit<false>(text, char(0)));
  return const_cast<char*>(scan_any_runs<false>(text, runs));
}
char* sse2::skip_members(const char* text, const ByteRuns& runs) {
  return runs.count ? const_cast<char*>(scan_any_runs<true>(text, runs)) : const_cast<char*>(text);
}

int sse2::strcmp(const char* a, const char* b) { return compare_units<false>(a, b); }
int sse2::strncmp(const char* a, const char* b, size_t n) { return sign_of(compare_units<true>(a, b, n)); }
int sse2::wcscmp(const wchar_t* a, const wchar_t* b) { return compare_units<false>(a, b); }
int sse2::wcsncmp(const wchar_t* a, const wchar_t* b, size_t n) {
  return sign_of(compare_units<true>(a, b, n));
}

// At least 16 bytes: whole vectors, the last of them ending with the memory.
int sse2::memcmp(const void* first_memory, const void* second_memory, size_t n) {
  auto *a = static_cast<const char*>(first_memory), *b = static_cast<const char*>(second_memory);
  unsigned differ;
  for (;; a += kVector, b += kVector, n -= kVector) {
    if (n <= kVector) {
      a += n - kVector, b += n - kVector;
      differ = bits(same<char>(load_loose(a), load_loose(b))) ^ kAllBytes;
      break;
    }
    if ((differ = bits(same<char>(load_loose(a), load_loose(b))) ^ kAllBytes)) break;
  }
  if (!differ) return 0;
  return a[first(differ)] < b[first(differ)] ? -1 : 1;
}

// Aligned writes: the source is read in unaligned vectors, each known to lie within a page that holds a byte
// of the string, and the destination is written in whole vectors that end where the string does.
char* sse2::strcpy(char* to, const char* from) {
  size_t before = offset_in(from, kVector);
  unsigned ends = zero_lanes<char>(load(from - before)) >> before;
  // Otherwise the next aligned vector holds a byte of the string, and the first 16 bytes may be read.
  Vector v = ends ? Vector{} : load_loose(from);
  if (ends || (ends = zero_lanes<char>(v))) {
    move_short(to, from, first(ends) + 1);
    return to;
  }
  store_loose(to, v);
  // From here on the string is longer than 16 bytes, so a vector that ends with its terminator lies within
  // it.
  auto finish = [&](size_t end) {
    store_loose(to + end - kVector, load_loose(from + end - kVector));
    return to;
  };
  if (may_read<char>(from + kVector) && (ends = zero_lanes<char>(load_loose(from + kVector))))
    return finish(kVector + first(ends) + 1);

  const char* in = from + kVector - offset_in(to, kVector);
  char* out = to + (in - from);
  // Whole vectors up to the one that holds the terminator; gives the terminator's place in that one.
  auto copy_to_end = [&]() -> size_t {
    for (;;) {
      for (size_t lines = (kPage - offset_in(in, kPage)) / kLine; lines; --lines, in += kLine, out += kLine) {
        Vector a = load_loose(in), b = load_loose(in + kVector), c = load_loose(in + 2 * kVector),
               d = load_loose(in + 3 * kVector);
        if (any_zero_lane<char>(a, b, c, d)) [[unlikely]] {
          unsigned front = zero_lanes<char>(a) | zero_lanes<char>(b) << kVector;
          size_t at = front ? first(front)
                            : 2 * kVector + first(zero_lanes<char>(c) | zero_lanes<char>(d) << kVector);
          if (at >= kVector) store(out, a);
          if (at >= 2 * kVector) store(out + kVector, b);
          if (at >= 3 * kVector) store(out + 2 * kVector, c);
          return at;
        }
        store(out, a), store(out + kVector, b), store(out + 2 * kVector, c), store(out + 3 * kVector, d);
      }
      // The last vectors before the page's edge, and the one across it.
      if (!may_read<char>(in))
        return first(zero_lanes<char>(load(in - offset_in(in, kVector))) >> offset_in(in, kVector));
      if (unsigned ends = zero_lanes<char>(v = load_loose(in))) return first(ends);
      store(out, v);
      in += kVector, out += kVector;
    }
  };
  size_t at = copy_to_end();
  return finish(in - from + at + 1);
}

#pragma GCC pop_options
