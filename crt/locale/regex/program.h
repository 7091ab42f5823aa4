// A compiled pattern is a sequence of steps. A step is one byte of code and repetition; then, for an
// interval, its minimum and its maximum less the minimum; then the operands.
//
// A group's repetition is on its closing step. The alternatives of a group, or of the whole, are laid out as
//
//   kAlternative first kEndAlternative  kAlternative second kEndAlternative  kAlternative last
#pragma once

#include <qel/locale_objects.h>
#include <regex.h>

static_assert(sizeof(regex_t) == 91 * 4 && sizeof(regmatch_t) == 12);

// The comments give the operands.
enum Code : uint8_t {
  kByte = 1,  // the byte
  kAnyByte = 2,
  kByteSet = 3,          // a bit for each byte
  kReference = 4,        // group
  kClose = 5,            // group
  kEitherByte = 6,       // two bytes
  kFoldedReference = 7,  // group
  kCharacter = 8,        // length, bytes
  kEitherCharacter = 9,  // length, bytes, as many other bytes
  kAnyCharacter = 10,
  kWideFoldedReference = 11,  // group
  kWeightSet = 12,            // a bit for each collation weight
  kAnyByteInLine = 13,
  kRun = 14,        // count, bytes
  kEitherRun = 15,  // count, pairs of bytes
  kLineStart = 16,
  kLineEnd = 17,
  kOpen = 18,            // group
  kAlternative = 19,     // distance to the next one, high byte first; 0 in the last
  kEndAlternative = 20,  // group
  kEnd = 31,
};

enum Repetition : uint8_t {
  kOnce = 0,
  kInterval = 0x80,
  kOneOrMore = 0xA0,
  kOptional = 0xC0,
  kAnyNumber = 0xE0
};

constexpr uint8_t kCodeMask = 0x1F;
constexpr unsigned kUnbounded = 0x7FFFFFFE;
constexpr size_t kByteSetSize = 32, kIntervalSize = 2, kAlternativeSize = 3;

inline size_t weight_set_size(const regex_t& regex) {
  return uint16_t(regex.re_max_weight - regex.re_min_weight) / 8 + 1;
}

inline bool has_bit(const uint8_t* set, unsigned bit) { return set[bit / 8] >> bit % 8 & 1; }

struct Step {
  const uint8_t* start;

  Code code() const { return Code(*start & kCodeMask); }
  Repetition repetition() const { return Repetition(*start & ~kCodeMask); }
  const uint8_t* operands() const { return start + 1 + (repetition() == kInterval ? kIntervalSize : 0); }
  unsigned group() const { return *operands(); }

  unsigned minimum() const { return repetition() == kInterval ? start[1] : repetition() < kOptional; }
  unsigned maximum() const {
    if (repetition() == kInterval) return start[1] + start[2];
    return repetition() == kOneOrMore || repetition() == kAnyNumber ? kUnbounded : 1;
  }

  bool is_reference() const {
    return code() == kReference || code() == kFoldedReference || code() == kWideFoldedReference;
  }

  // Of a kAlternative. The last has no next.
  Step body() const { return {start + kAlternativeSize}; }
  Step next_alternative() const {
    unsigned distance = start[1] << 8 | start[2];
    return {distance ? start + distance : nullptr};
  }

  Step next(const regex_t& regex) const {
    const uint8_t* rest = operands();
    switch (code()) {
      case kAnyByte:
      case kAnyCharacter:
      case kAnyByteInLine:
      case kLineStart:
      case kLineEnd:
      case kEnd: return {rest};
      case kEitherByte:
      case kAlternative: return {rest + 2};
      case kByteSet: return {rest + kByteSetSize};
      case kWeightSet: return {rest + weight_set_size(regex)};
      case kCharacter:
      case kRun: return {rest + 1 + *rest};
      case kEitherCharacter:
      case kEitherRun: return {rest + 1 + 2 * *rest};
      default: return {rest + 1};
    }
  }
};

template <class Test>
bool any_step(const regex_t& regex, Test test) {
  for (Step step = {regex.re_program}; step.code() != kEnd; step = step.next(regex))
    if (test(step)) return true;
  return false;
}

// Fills in re_first_bytes from the finished program.
void find_first_bytes(regex_t& regex, const CollateObject& collate);
