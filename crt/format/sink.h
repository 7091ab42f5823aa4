// Where formatted output goes: straight into the caller's string, or into a buffer that is drained when full.
#pragma once

#include <limits.h>

#include "core/error.h"
#include "format/strings.h"
#include "format/word.h"

template <class Char>
class Sink {
 public:
  // Gives whether the target took all of it.
  using Drain = bool(void* target, const Char* text, size_t length);

  // Without a drain, what exceeds the capacity is dropped and not counted.
  Sink(Char* space, size_t capacity, Drain* drain = nullptr, void* target = nullptr)
      : start_(space), next_(space), room_(capacity), drain_(drain), target_(target) {}

  size_t count() const { return drained_ + (next_ - start_); }
  // A failure is final: nothing more is stored or drained.
  bool failed() const { return failed_; }
  void abandon() {
    failed_ = true;
    room_ = 0;
  }

  // Comes before each piece of output, and fails if the count would no longer fit the result.
  [[gnu::always_inline]] bool expect(size_t length) {
    if (length <= INT_MAX - count()) return true;
    abandon();
    return fail(ERT_INVAL, false);
  }

  [[gnu::always_inline]] void put(Char c) {
    if (room_ || make_room()) *claim(1) = c;
  }

  // `text` is of the sink's own type, or is narrow and to be widened.
  template <class From>
  [[gnu::always_inline]] void put(const From* text, size_t length) {
    if (length > kShortText || length > room_) return put_in_pieces(text, length);
    Char* out = claim(length);
    if constexpr (sizeof(From) == 1 && sizeof(Char) == 1)
      move_short(out, text, length);
    else
      for (size_t i = 0; i < length; ++i) out[i] = text[i];
  }

  [[gnu::always_inline]] void fill(Char c, size_t length) {
    if (length) fill_in_pieces(c, length);
  }

  bool flush() {
    size_t held = next_ - start_;
    if (failed_ || !drain_(target_, start_, held)) {
      abandon();
      return false;
    }
    drained_ += held;
    room_ += held;
    next_ = start_;
    return true;
  }

 private:
  // Up to here a loop is quicker than a call.
  static constexpr size_t kShortText = 16;  // as much as move_short takes

  bool make_room() { return drain_ && flush(); }

  Char* claim(size_t length) {
    room_ -= length;
    next_ += length;
    return next_ - length;
  }

  template <class From>
  [[gnu::noinline]] void put_in_pieces(const From* text, size_t length) {
    while (length && (room_ || make_room())) {
      size_t piece = min(length, room_);
      Char* out = claim(piece);
      if constexpr (sizeof(From) == sizeof(Char))
        copy_units(out, text, piece);
      else
        for (size_t i = 0; i < piece; ++i) out[i] = text[i];
      text += piece;
      length -= piece;
    }
  }

  [[gnu::noinline]] void fill_in_pieces(Char c, size_t length) {
    while (length && (room_ || make_room())) {
      size_t piece = min(length, room_);
      Char* out = claim(piece);
      for (size_t i = 0; i < piece; ++i) out[i] = c;
      length -= piece;
    }
  }

  Char *const start_, *next_;
  size_t room_, drained_ = 0;
  Drain* const drain_;
  void* const target_;
  bool failed_ = false;
};
