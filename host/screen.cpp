// Writing to the terminal, and the editing of a line on it.
#include <string.h>
#include <termios.h>

#include "keyboard.h"
#include "language.h"
#include "terminal.h"
#include "thread.h"

namespace {

// Keeps the screen in step with the text. It moves the cursor with backspaces and by writing text again.
class LineEditor {
 public:
  LineEditor(char* text, unsigned capacity) : text_(text), capacity_(capacity) {
    SystemScope scope;
    termios mode;
    utf8_ = tcgetattr(find_terminal(), &mode) == 0 && mode.c_iflag & IUTF8;
    // A terminal that does not speak UTF-8 speaks the code page, whose lead bytes each begin a pair.
    if (utf8_ || HostQueryDbcsEnv(sizeof lead_bytes_, nullptr, lead_bytes_)) lead_bytes_[0] = 0;
  }

  unsigned length() const { return length_; }

  void press(HostKey key) {
    constexpr char kEraseLine = 'U' - '@';
    if (key.character == 0 || (key.character == HOST_EXTENDED_KEY && key.scan))
      return press_extended(key.scan);
    if (key.character == '\b') return erase(before(cursor_), cursor_);
    if (key.character == kEscape || key.character == kEraseLine) return erase(0, length_);
    if (key.character >= ' ' || key.character == '\t') insert(key.character);
  }

 private:
  void press_extended(uint8_t scan) {
    switch (scan) {
      case kLeft: return move_to(before(cursor_));
      case kRight: return move_to(after(cursor_));
      case kHome: return move_to(0);
      case kEnd: return move_to(length_);
      case kDelete: return erase(cursor_, after(cursor_));
    }
  }

  bool continues(uint8_t byte) const { return utf8_ && (byte & 0xC0) == 0x80; }

  // A pair of the code page shows in two columns, one for each of its bytes.
  bool leads(uint8_t byte) const { return in_lead_ranges(lead_bytes_, byte); }

  // The bytes that are still to come of the character that this one begins.
  unsigned missing_after(uint8_t byte) const {
    if (leads(byte)) return 1;
    return !utf8_ || byte < 0xC0 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
  }

  // A trail byte may have any value, so the pairs of a line are found from its start.
  unsigned before(unsigned at) const {
    if (lead_bytes_[0]) {
      unsigned start = 0;
      for (unsigned next; at && (next = after(start)) < at;) start = next;
      return start;
    }
    while (at > 0 && continues(text_[--at])) continue;
    return at;
  }

  unsigned after(unsigned at) const {
    if (at + 1 < length_ && leads(text_[at])) return at + 2;
    while (at < length_ && ++at < length_ && continues(text_[at])) continue;
    return at;
  }

  static void show(char c, unsigned times = 1) {
    while (times--) HostScreenWriteTty(&c, 1);
  }

  unsigned columns(unsigned from, unsigned to) const {
    unsigned count = 0;
    for (; from < to; ++from) count += !continues(text_[from]);
    return count;
  }

  void move_to(unsigned place) {
    for (; cursor_ < place; ++cursor_) show(text_[cursor_] == '\t' ? ' ' : text_[cursor_]);
    show('\b', columns(place, cursor_));
    cursor_ = place;
  }

  void redraw_rest(unsigned blanks, unsigned place) {
    move_to(length_);
    show(' ', blanks);
    show('\b', blanks);
    move_to(place);
  }

  void erase(unsigned from, unsigned to) {
    unsigned freed = columns(from, to);
    move_to(from);
    memmove(text_ + from, text_ + to, length_ - to);
    length_ -= to - from;
    redraw_rest(freed, from);
  }

  // A character goes in whole or not at all.
  void insert(char byte) {
    bool trails = typed_length_ && leads(typed_[0]);
    if (!trails && !continues(byte)) {
      typed_length_ = 0;
    } else if (typed_length_ == 0) {
      return;
    }
    typed_[typed_length_++] = byte;
    if (typed_length_ <= missing_after(typed_[0])) return;
    unsigned size = typed_length_;
    typed_length_ = 0;
    if (size > capacity_ - length_) return show('\a');
    memmove(text_ + cursor_ + size, text_ + cursor_, length_ - cursor_);
    memcpy(text_ + cursor_, typed_, size);
    length_ += size;
    redraw_rest(0, cursor_ + size);
  }

  char* text_;
  unsigned capacity_, length_ = 0, cursor_ = 0;
  bool utf8_;
  unsigned char lead_bytes_[16];  // pairs of the lowest and highest lead byte, ended by a 0
  char typed_[4];
  unsigned typed_length_ = 0;
};

}  // namespace

HostError HostScreenWriteTty(const char* text, unsigned short length) {
  int terminal = find_terminal();
  unsigned count;
  return terminal < 0 ? HOST_ERROR_NOT_READY : HostWrite(terminal, text, length, &count);
}

// A signal before Enter may end the call, and the line with it. Enter is taken with the line kept (see
// KeptInput), so that a signal which comes with it or during the echo leaves the line to the caller.
HostError HostKeyboardStringIn(char* buffer, unsigned short* length) {
  LineEditor line(buffer, *length);
  KeptInput kept;
  for (;;) {
    HostKey key;
    {
      SystemScope scope;
      if (HostError error = take_key(&key)) return error;
      if (key.character == '\r') {
        kept.begin();
        break;
      }
    }
    if (is_key(key))
      line.press(key);
    else
      wait_for_input();
  }
  *length = line.length();
  return HostScreenWriteTty("\r\n", 2);
}
