// The string functions that bytes and wide characters have in common, and the small byte-only ones.
#include <stdlib.h>

#include "core/error.h"
#include "core/local.h"
#include "format/char_set.h"
#include "format/strings.h"
#include "format/two_way.h"

namespace {

// Copies, compares, searches and splits strings, with templates where bytes and wide characters
// can share the work. The exported functions are thin: many take an SSE2 routine when use_sse2 or
// suits_sse2 allows it, and a plain loop otherwise. A search for a substring first tries
// candidates cheaply and passes the rest of the text to find_string_linear once that has cost too
// much. Searches for members of a set rest on CharSet. The tokenizers keep their place between
// calls in a position that the caller or the local data holds.
template <class Char>
Char* writable(const Char* text) {
  return const_cast<Char*>(text);
}

// `from` needs no terminator within `length`, which is what strncat relies on. `to` needs room for
// both parts and the terminator that is stored here.
template <class Char>
Char* append(Char* to, const Char* from, size_t length) {
  copy_units(to + length_of(to), from, length)[length] = 0;
  return to;
}

// The mapping for compare_strings when case matters.
constexpr auto kUnchanged = [](int c) { return c; };
constexpr size_t kFirstPiece = 256;

// Most strings that a set is tried on are short, and the table of bits serves them at once. A string that
// goes on past the first bytes is scanned on in vectors, when the set's members make up few runs of
// neighbouring values.
template <bool kSkip>
[[gnu::always_inline]] inline char* scan_set(const char* text, const char* set) {
  constexpr size_t kShort = 32;
  CharSet members(set);
  // When looking for a member, the terminator has to be tested for by itself. The result then
  // points at it if no member occurs.
  auto ends_here = [&](char c) { return kSkip ? !members.has(c) : !c || members.has(c); };
  for (size_t i = 0; i < kShort; ++i)
    if (ends_here(text[i])) return const_cast<char*>(text + i);
  // Still inside the string, since a terminator among the first bytes would have ended the loop.
  const char* rest = text + kShort;
  if (ByteRuns runs; use_sse2 && members.to_runs(runs))
    return kSkip ? sse2::skip_members(rest, runs) : sse2::find_member(rest, runs);
  return kSkip ? members.skip_members(rest) : members.find_member(rest);
}

char* find_member(const char* text, const char* set) { return scan_set<false>(text, set); }
wchar_t* find_member(const wchar_t* text, const wchar_t* set) { return CharSet(set).find_member(text); }

// find_member stops at the terminator when nothing is found; here that becomes a null pointer.
template <class Char>
Char* find_any(const Char* text, const Char* set) {
  Char* found = find_member(text, set);
  return *found ? found : nullptr;
}

char* find(const char* text, char c) { return strchr(text, c); }
wchar_t* find(const wchar_t* text, wchar_t c) { return wcschr(text, c); }

// For a non-empty pattern, when trying candidates in turn has cost too much. Neither string is read further
// than the search needs: the pattern no further than the text goes, the text no further than twice the
// place where the search ends.
template <class Char>
Char* find_string_linear(const Char* text, const Char* pattern) {
  // The lengths of pattern and text established so far; n never exceeds m.
  size_t m = 0, n = 0;
  // A pattern of 300 units takes two rounds: 256, then 44 of a possible 512, which shows its end.
  // If the text has only 100 units, the first round already returns null, and the rest of the
  // pattern is never read.
  for (size_t piece = kFirstPiece;; piece *= 2) {
    size_t more = length_of(pattern + m, piece);
    m += more;
    n += length_of(text + n, m - n);
    if (n < m) return nullptr;
    if (more < piece) break;
  }
  // Here n equals m: it is merely the stretch known to hold no terminator, and a match may lie
  // beyond it.
  return writable(two_way::find(text, n, pattern, m));
}

// The vector search, which hands over to the linear one where it has cost too much.
template <class Char>
Char* find_string_vectored(const Char* text, const Char* pattern,
                           Char* (*vectored)(const Char*, const Char*, const Char*&)) {
  // Stays null unless the vector search gives up; then it says where to go on, and `found` is
  // ignored.
  const Char* rest = nullptr;
  Char* found = vectored(text, pattern, rest);
  return rest ? find_string_linear(rest, pattern) : found;
}

template <class Char>
Char* find_string(const Char* text, const Char* pattern) {
  // An empty pattern matches at once. Without this, the search below would look for the
  // terminator.
  if (!*pattern) return writable(text);
  size_t compared = 0;
  for (const Char* start = text; (text = find(text, *pattern)); ++text) {
    // find has already matched the first unit.
    size_t i = 1;
    while (pattern[i] && text[i] == pattern[i]) ++i;
    if (!pattern[i]) return writable(text);
    // The text ended inside this candidate. A later start would leave even less text for the same
    // pattern, so none can match.
    if (!text[i]) break;
    // Weighs all the units compared so far against the distance covered. The linear search may
    // start at this candidate, because all earlier ones are ruled out.
    if (two_way::too_costly(compared += i, text - start)) return find_string_linear(text, pattern);
  }
  return nullptr;
}

template <class Char, class Position>
Char* next_token(Char* text, const Char* delimiters, Position& position) {
  // A null text continues the scan from the stored position; if that is null too, there is nothing
  // to continue.
  if (!text && !(text = static_cast<Char*>(position))) return nullptr;
  CharSet set(delimiters);
  Char *token = set.skip_members(text), *end = set.find_member(token);
  // A token that ends with the string leaves the position on the terminator. With "a,b" and the
  // delimiter ",", the calls give "a", "b" and then null, as the third finds an empty token.
  if (*end) *end++ = 0;
  position = end;
  return *token ? token : nullptr;
}

}  // namespace

extern "C" char* strcat(char* to, const char* from) {
  return written(append(to, from, strlen(from)), kWholeString);
}
// Stores a terminator even after n bytes, so the space needed behind the old string is n + 1.
extern "C" char* strncat(char* to, const char* from, size_t n) {
  return written(append(to, from, length_of(from, n)), kWholeString);
}
// Pads a shorter source with zeros up to n. A source of n bytes or more leaves the result without
// a terminator.
extern "C" char* strncpy(char* to, const char* from, size_t n) {
  return written(copy_padded(to, from, n), n);
}
extern "C" int strncmp(const char* a, const char* b, size_t n) {
  return use_sse2 ? sse2::strncmp(a, b, n) : sign_of(compare_strings(a, b, n, kUnchanged));
}
extern "C" char* strstr(const char* text, const char* pattern) {
  return use_sse2 ? find_string_vectored(text, pattern, sse2::strstr) : find_string(text, pattern);
}
extern "C" char* strpbrk(const char* text, const char* set) { return find_any(text, set); }
extern "C" size_t strspn(const char* text, const char* set) { return scan_set<true>(text, set) - text; }
// Without a member in the text, this is the length of the whole text.
extern "C" size_t strcspn(const char* text, const char* set) { return find_member(text, set) - text; }
extern "C" char* strtok(char* text, const char* delimiters) {
  // _wcstok_xpg uses the same slot, so starting a scan with one of the two displaces the other's.
  return next_token(text, delimiters, _CrtGetLocalData()->token_position);
}

extern "C" wchar_t* wcscpy(wchar_t* to, const wchar_t* from) {
  return copy_units(to, from, wcslen(from) + 1);
}
extern "C" wchar_t* wcscat(wchar_t* to, const wchar_t* from) { return append(to, from, wcslen(from)); }
extern "C" wchar_t* wcsncat(wchar_t* to, const wchar_t* from, size_t n) {
  return append(to, from, length_of(from, n));
}
extern "C" wchar_t* wcsncpy(wchar_t* to, const wchar_t* from, size_t n) { return copy_padded(to, from, n); }
extern "C" int wcscmp(const wchar_t* a, const wchar_t* b) {
  // The vector routine needs both pointers to suit it; one that does not sends the pair to the
  // loop.
  return suits_sse2(a) && suits_sse2(b) ? sse2::wcscmp(a, b) : compare_strings(a, b, SIZE_MAX, kUnchanged);
}
extern "C" int wcsncmp(const wchar_t* a, const wchar_t* b, size_t n) {
  return suits_sse2(a) && suits_sse2(b) ? sse2::wcsncmp(a, b, n)
                                        : sign_of(compare_strings(a, b, n, kUnchanged));
}
extern "C" wchar_t* wcsstr(const wchar_t* text, const wchar_t* pattern) {
  return suits_sse2(text) ? find_string_vectored(text, pattern, sse2::wcsstr) : find_string(text, pattern);
}
extern "C" wchar_t* wcswcs(const wchar_t* text, const wchar_t* pattern) { return wcsstr(text, pattern); }
extern "C" wchar_t* wcspbrk(const wchar_t* text, const wchar_t* set) { return find_any(text, set); }
extern "C" size_t wcsspn(const wchar_t* text, const wchar_t* set) {
  return CharSet(set).skip_members(text) - text;
}
extern "C" size_t wcscspn(const wchar_t* text, const wchar_t* set) {
  return CharSet(set).find_member(text) - text;
}
// The position is the caller's, so several scans can be under way at once.
extern "C" wchar_t* wcstok(wchar_t* text, const wchar_t* delimiters, wchar_t** position) {
  return next_token(text, delimiters, *position);
}
extern "C" wchar_t* _wcstok_xpg(wchar_t* text, const wchar_t* delimiters) {
  return next_token(text, delimiters, _CrtGetLocalData()->token_position);
}

extern "C" size_t wcslen(const wchar_t* text) { return length_of(text, SIZE_MAX); }

extern "C" wchar_t* wcschr(const wchar_t* text, wchar_t c) {
  if (suits_sse2(text)) return sse2::wcschr(text, c);
  while (*text && *text != c) ++text;
  // Testing for c rather than for the end lets a search for 0 find the terminator.
  return *text == c ? writable(text) : nullptr;
}

extern "C" wchar_t* wcsrchr(const wchar_t* text, wchar_t c) {
  if (suits_sse2(text)) return sse2::wcsrchr(text, c);
  // Starts at the terminator, which therefore counts as a match for 0, and works towards the
  // front.
  for (size_t i = wcslen(text) + 1; i--;)
    if (text[i] == c) return writable(text + i);
  return nullptr;
}

extern "C" wchar_t* wmemchr(const wchar_t* memory, wchar_t c, size_t n) {
  if (suits_sse2(memory)) return sse2::wmemchr(memory, c, n);
  for (; n; ++memory, --n)
    if (*memory == c) return writable(memory);
  return nullptr;
}

extern "C" int wmemcmp(const wchar_t* a, const wchar_t* b, size_t n) {
  // Gives the difference of the first unequal pair. A zero is compared like any other value and
  // does not end the comparison.
  for (; n; ++a, ++b, --n)
    if (*a != *b) return *a - *b;
  return 0;
}

extern "C" wchar_t* wmemcpy(wchar_t* to, const wchar_t* from, size_t n) { return copy_units(to, from, n); }

// The two regions may overlap, as memmove allows.
extern "C" wchar_t* wmemmove(wchar_t* to, const wchar_t* from, size_t n) {
  return static_cast<wchar_t*>(memmove(to, from, n * sizeof(wchar_t)));
}

extern "C" wchar_t* wmemset(wchar_t* to, wchar_t c, size_t n) {
  if (n >= 8 && suits_sse2(to)) return sse2::wmemset(to, c, n);
  for (size_t i = 0; i < n; ++i) to[i] = c;
  return to;
}

// The terminator is not overwritten, so the length stays the same.
extern "C" char* strset(char* text, int c) { return static_cast<char*>(memset(text, c, strlen(text))); }
extern "C" char* strnset(char* text, int c, size_t n) {
  return static_cast<char*>(memset(text, c, length_of(text, n)));
}

extern "C" void* memccpy(void* to, const void* from, int c, size_t n) {
  auto* found = static_cast<const char*>(memchr(from, c, n));
  // The copy includes the byte found. For "abcd" and 'b', n becomes 2 and the result is `to` + 2;
  // without a match all n bytes are copied and the result is null.
  if (found) n = found + 1 - static_cast<const char*>(from);
  memcpy(to, from, n);
  return found ? at(to, n) : nullptr;
}

// The copy comes from malloc, and the caller has to free it.
extern "C" char* strdup(const char* text) {
  size_t size = strlen(text) + 1;
  auto* copy = static_cast<char*>(malloc(size));
  return copy ? copy_units(copy, text, size) : fail(ERT_NOMEM, nullptr);
}

extern "C" char* strrev(char* text) {
  // `back` starts on the terminator and is moved before use, so the terminator stays in place. In
  // "abc" the outer two are swapped and the middle one is left; an empty string is not touched.
  for (char *front = text, *back = text + strlen(text); back - front > 1;) swap(*front++, *--back);
  return text;
}

extern "C" void _swab(const void* source, void* destination, int n) {
  auto* from = static_cast<const char*>(source);
  auto* to = static_cast<char*>(destination);
  for (; n > 1; from += 2, to += 2, n -= 2) {
    // Kept aside so that a pair can be swapped in place when source and destination are the same.
    char first = from[0];
    to[0] = from[1];
    to[1] = first;
  }
  // With an odd n the last source byte is not copied: for 5, two pairs are swapped and the fifth
  // byte becomes 0. A negative n stores nothing.
  if (n == 1) *to = 0;
}
