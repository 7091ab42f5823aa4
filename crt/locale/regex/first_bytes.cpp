// Which bytes a match can begin with. The search skips the others, so in doubt a byte is marked.
#include <string.h>

#include "format/strings.h"
#include "locale/regex/bracket.h"

namespace {

void mark_all(regex_t& regex) { fill_bytes(regex.re_first_bytes, 1, sizeof regex.re_first_bytes); }

// For a step that is no part of the structure of groups and alternatives.
void mark_step(Step step, regex_t& regex, const CollateObject& collate) {
  uint8_t* map = regex.re_first_bytes;
  const uint8_t* operands = step.operands();
  switch (step.code()) {
    case kByte: map[operands[0]] = 1; break;
    case kEitherByte: map[operands[0]] = map[operands[1]] = 1; break;
    case kRun:
    case kCharacter: map[operands[1]] = 1; break;
    case kEitherRun: map[operands[1]] = map[operands[2]] = 1; break;
    case kEitherCharacter: map[operands[1]] = map[operands[1 + operands[0]]] = 1; break;
    case kByteSet:
      for (unsigned byte = 1; byte <= 0xFF; ++byte) map[byte] |= has_bit(operands, byte);
      break;
    case kWeightSet:
      for (unsigned byte = 1; byte <= 0xFF; ++byte)
        map[byte] |= weight_set_may_begin_with(byte, operands, regex, collate);
      break;
    case kLineEnd:
      map['\0'] = 1;
      if (regex.re_cflags & REG_NEWLINE) map['\n'] = 1;
      break;
    default: mark_all(regex);
  }
}

// Goes up to the end of the alternative or group that `step` is in. True when that can be reached without
// meeting a step that decides the first byte. Recurses no deeper than groups nest.
bool mark_sequence(Step step, regex_t& regex, const CollateObject& collate) {
  for (;; step = step.next(regex)) {
    switch (step.code()) {
      case kClose:
      case kEndAlternative:
      case kEnd: return true;
      case kAlternative: {
        bool passable = false;
        for (; step.start; step = step.next_alternative())
          passable |= mark_sequence(step.body(), regex, collate);
        return passable;
      }
      case kOpen: {
        bool passable = mark_sequence(step.next(regex), regex, collate);
        step = {regex.re_close[step.group()]};
        if (!passable && step.minimum()) return false;
        break;
      }
      default:
        mark_step(step, regex, collate);
        if (step.minimum()) return false;
    }
  }
}

}  // namespace

void find_first_bytes(regex_t& regex, const CollateObject& collate) {
  if (mark_sequence({regex.re_program}, regex, collate)) mark_all(regex);
}
