// Whether a catch clause accepts the current exception.
//
// The thrown type's list has an entry for the type and one for each base, separated by commas:
//
//     [X digit] name : offset [: second offset]
//
// Of a mangled name only the letters in front matter: R reference, C const, V volatile, P pointer, v void,
// and A, the dimension and "_" for an array.
#include <string.h>

#include "common/thread_area.h"
#include "format/ascii.h"

namespace {

struct Name {
  const char* start;
  const char* end;  // at the colon

  // The entry decides the length: the clause's string may go on.
  bool begins(const char* wanted) const { return start < end && strncmp(wanted, start, end - start) == 0; }
  bool operator==(const Name& other) const {
    return end - start == other.end - other.start && memcmp(start, other.start, end - start) == 0;
  }
};

struct TypeEntry {
  unsigned mark;  // 0, or the digit of the X prefix plus 1
  Name name;
  int offset;
  int second_offset;  // of a virtual base; else kNone

  static constexpr int kNone = -1;

  void* base_of(void* object) const {
    return second_offset == kNone ? at(object, offset) : at(*at<void*>(object, offset), second_offset);
  }
};

bool skip(const char*& text, char c) {
  if (*text != c) return false;
  ++text;
  return true;
}

int parse_number(const char*& text) {
  int sign = skip(text, '-') ? -1 : 1, value = 0;
  while (is_digit(*text)) value = value * 10 + (*text++ - '0');
  return sign * value;
}

// Inlined: a call costs the search more than the parse.
[[gnu::always_inline]] inline TypeEntry parse_entry(const char*& list) {
  TypeEntry entry = {};
  if (list[0] == 'X' && is_digit(list[1])) {
    entry.mark = list[1] - '0' + 1;
    list += 2;
  }
  entry.name.start = list;
  while (*list && *list != ':') ++list;
  entry.name.end = list;
  skip(list, ':');
  entry.offset = parse_number(list);
  entry.second_offset = skip(list, ':') ? parse_number(list) : TypeEntry::kNone;
  skip(list, ',');
  return entry;
}

// A clause may add qualifiers to the thrown type, but may not leave any out.
void drop_qualifiers(const char* letters, const char*& wanted, Name& name) {
  for (; *letters; ++letters)
    if (skip(wanted, *letters)) skip(name.start, *letters);
}

bool accepts(const char* wanted, Name name) {
  if (name.begins(wanted)) return true;
  drop_qualifiers("RCV", wanted, name);
  if (name.begins(wanted)) return true;

  if (!skip(wanted, 'P')) return false;
  // A thrown array is taken as a pointer to its element, whose qualifiers follow the dimension.
  if (skip(name.start, 'A')) {
    auto* dimension_end = static_cast<const char*>(memchr(name.start, '_', name.end - name.start));
    if (!dimension_end) return false;
    name.start = dimension_end + 1;
  } else if (!skip(name.start, 'P')) {
    return false;
  }
  // Each level may gain qualifiers, but below the first only where every level above is const in the clause's
  // type, as in a qualification conversion: int** is taken as const int* const*, not as const int**.
  for (bool first = true, const_above = true;; first = false) {
    bool is_const = *wanted == 'C', adds = false;
    for (const char* letter = "CV"; *letter; ++letter) {
      bool in_clause = skip(wanted, *letter), thrown = skip(name.start, *letter);
      if (thrown && !in_clause) return false;
      adds |= in_clause && !thrown;
    }
    if (adds && !const_above) return false;
    if (name.begins(wanted)) return true;
    // A pointer to void takes a pointer to any object, but not to a function.
    if (first && *wanted == 'v') return *name.start != 'F';
    if (!skip(wanted, 'P') || !skip(name.start, 'P')) return false;
    const_above &= is_const;
  }
}

// Where the entry's base lies: in the object, or, for digit 0, behind the thrown pointer. Null where that is
// not known.
void* place_of(const TypeEntry& entry, void* object) {
  if (!entry.mark) return entry.base_of(object);
  void* pointer = *static_cast<void**>(object);
  return entry.mark == 1 && pointer ? entry.base_of(pointer) : nullptr;
}

// A class that the thrown type has as a base more than once, in separate subobjects, is no clause's to take.
// A virtual base may be listed once for each way to it, and is the same wherever it is reached from. Whether
// a base is ambiguous does not hang on the value thrown: for a null pointer, where there are no places to
// compare, two listings are one base only when both are virtual. Out of line, and given a copy, so that the
// search keeps its entry in registers.
[[gnu::noinline]] bool is_ambiguous(TypeEntry found, const char* list, unsigned left, void* object) {
  void* place = place_of(found, object);
  bool null_pointer = !place && found.mark == 1;
  if (!place && !null_pointer) return false;
  for (; left; --left) {
    TypeEntry other = parse_entry(list);
    if (other.mark != found.mark || !(other.name == found.name)) continue;
    bool both_virtual = found.second_offset != TypeEntry::kNone && other.second_offset != TypeEntry::kNone;
    if (null_pointer ? !both_virtual : place_of(other, object) != place) return true;
  }
  return false;
}

// An entry with a prefix describes a thrown pointer; digit 0 asks for its conversion to a pointer to the
// base.
void* bind(__ThrowRecord& record, const TypeEntry& entry) {
  if (!entry.mark) return entry.base_of(record.object);
  record.adjustment_mark = entry.mark;
  if (entry.mark == 1) {
    void*& pointer = *static_cast<void**>(record.object);
    record.unadjusted_pointer = pointer;
    if (pointer) pointer = entry.base_of(pointer);
  }
  return record.object;
}

}  // namespace

extern "C" _QEL_OWN void* __CatchMatch(const char* type) {
  __ThreadArea& area = thread_area();
  __ThrowRecord& record = *area.current;
  area.uncaught = false;
  const char* list = record.descriptor->types;
  for (unsigned left = record.descriptor->type_count; left; --left) {
    TypeEntry entry = parse_entry(list);
    if (!accepts(type, entry.name)) continue;
    // No other entry can take this clause instead.
    if (left > 1 && is_ambiguous(entry, list, left - 1, record.object)) break;
    return bind(record, entry);
  }
  area.uncaught = true;
  return nullptr;
}
