// A name put together from pieces that come from outside, and so may not fit.
#pragma once

#include <string.h>

#include "core/nls_path.h"

template <size_t kMaxLength>
class BoundedText {
 public:
  template <class... Pieces>
  explicit BoundedText(const Pieces&... pieces) {
    text_[0] = '\0';
    append(pieces...);
  }

  // A piece is a string or a Text.
  template <class... Pieces>
  void append(const Pieces&... pieces) {
    (add(pieces), ...);
  }

  // Maps the first `count` bytes through a case table.
  void change_case(const short* table, size_t count = kMaxLength) {
    for (char* next = text_; count && *next; ++next, --count) *next = table[uint8_t(*next)];
  }

  // Once a piece has not fitted, the text is of no use.
  bool fits() const { return length_ <= kMaxLength; }
  const char* text() const { return text_; }
  operator const char*() const { return text_; }

 private:
  void add(const char* piece) { add(Text{piece, strlen(piece)}); }
  void add(Text piece) {
    length_ += piece.length;
    if (!fits()) return;
    memcpy(text_ + length_ - piece.length, piece.start, piece.length);
    text_[length_] = '\0';
  }

  size_t length_ = 0;
  char text_[kMaxLength + 1];
};
