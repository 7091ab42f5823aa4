// The text that is searched, and how single steps match it.
#pragma once

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "locale/regex/bracket.h"

using Position = const uint8_t*;

// What a group has matched. Both are null until it has taken part.
struct Span {
  Position start, end;
};

class Subject {
 public:
  // `single_bytes`: every character of the locale is one byte.
  Subject(const char* text, const regex_t& regex, const CollateObject& collate, int flags, bool single_bytes)
      : start(reinterpret_cast<Position>(text)),
        regex_(regex),
        collate_(collate),
        flags_(flags),
        single_bytes_(single_bytes) {}

  const Position start;

  bool has_lines() const { return flags_ & REG_NEWLINE; }
  bool has_single_bytes() const { return single_bytes_; }
  bool at_line_start(Position at) const {
    return at == start ? !(flags_ & REG_NOTBOL) : has_lines() && at[-1] == '\n';
  }
  bool at_line_end(Position at) const { return *at ? has_lines() && *at == '\n' : !(flags_ & REG_NOTEOL); }

  // Here or later; null when there is none. No longer character holds a line feed.
  Position next_line_start(Position at) const {
    if (at_line_start(at)) return at;
    const char* line_feed = has_lines() ? strchr(text_at(at), '\n') : nullptr;
    return line_feed ? reinterpret_cast<Position>(line_feed + 1) : nullptr;
  }

  // A byte that is no character counts as one.
  Position next_character(Position at) const {
    return at + (single_bytes_ ? 1 : max(mblen(text_at(at), _mb_cur_max), 1));
  }

  // Whether every match of the step is one byte long.
  bool takes_one_byte(Step step) const {
    constexpr unsigned kAlways =
        1 << kByte | 1 << kEitherByte | 1 << kByteSet | 1 << kAnyByte | 1 << kAnyByteInLine;
    return (kAlways | single_bytes_ << kAnyCharacter) >> step.code() & 1;
  }

  // Matches such a step as often as it can, up to `limit` times.
  Position take_bytes(Step step, Position at, unsigned limit) const {
    auto take_while = [&](auto test) {
      for (; limit && test(*at); --limit) ++at;
      return at;
    };
    const uint8_t* operands = step.operands();
    switch (step.code()) {
      case kByte: return take_while([&](uint8_t c) { return c == operands[0]; });
      case kEitherByte: return take_while([&](uint8_t c) { return c == operands[0] || c == operands[1]; });
      case kByteSet: return take_while([&](uint8_t c) { return has_bit(operands, c); });
      default: return take_while([stop = byte_beyond_any(step)](uint8_t c) { return c && c != stop; });
    }
  }

  // Matches a step that spells out what it takes, once. Null when it does not match.
  [[gnu::always_inline]] Position take(Step step, Position at) const {
    const uint8_t* operands = step.operands();
    switch (step.code()) {
      case kByte: return *at == operands[0] ? at + 1 : nullptr;
      case kEitherByte: return *at == operands[0] || *at == operands[1] ? at + 1 : nullptr;
      case kByteSet: return has_bit(operands, *at) ? at + 1 : nullptr;
      case kRun:
      case kCharacter: return take_text(operands + 1, operands[0], at);
      case kEitherCharacter:
        return take_text(operands + 1, operands[0], at)
                   ?: take_text(operands + 1 + operands[0], operands[0], at);
      case kEitherRun:
        for (Position pair = operands + 1, end = at + operands[0]; at < end; ++at, pair += 2)
          if (*at != pair[0] && *at != pair[1]) return nullptr;
        return at;
      case kWeightSet: {
        size_t length = match_weight_set(text_at(at), operands, regex_, collate_);
        return length ? at + length : nullptr;
      }
      default:
        if (!*at || *at == byte_beyond_any(step)) return nullptr;
        return step.code() == kAnyCharacter ? next_character(at) : at + 1;
    }
  }

  // Matches a reference to the group that matched `model`, once.
  static Position take_again(Step step, Span model, Position at) {
    if (step.code() == kReference) return take_text(model.start, model.end - model.start, at);
    bool wide = step.code() == kWideFoldedReference;
    while (model.start < model.end)
      if (!*at || take_folded(model.start, wide) != take_folded(at, wide)) return nullptr;
    return at;
  }

 private:
  static const char* text_at(Position at) { return reinterpret_cast<const char*>(at); }

  // `text` holds no terminator, so this stops at the subject's.
  static Position take_text(Position text, size_t length, Position at) {
    for (; length; --length)
      if (*at++ != *text++) return nullptr;
    return at;
  }

  static wint_t take_folded(Position& at, bool wide) {
    wchar_t character;
    int length = wide ? mbtowc(&character, text_at(at), _mb_cur_max) : 0;
    if (length <= 0) return _tolowtbl[*at++];
    at += length;
    return towlower(character);
  }

  // The byte, besides the terminator, that a "." does not match.
  uint8_t byte_beyond_any(Step step) const {
    return step.code() == kAnyByteInLine || (step.code() == kAnyCharacter && has_lines()) ? '\n' : '\0';
  }

  const regex_t& regex_;
  const CollateObject& collate_;
  const int flags_;
  const bool single_bytes_;
};
