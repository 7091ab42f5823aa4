// The run-time's numbered messages.
#pragma once

#include <qel/runtime.h>
#include <stdlib.h>

constexpr int kInternalErrorMessage = 99, kNoMemoryAtStartMessage = 100, kAssertionMessage = 101;

constexpr size_t kMessageSize = 256, kMessagePrefixSize = 96;
constexpr size_t kErrorTextSize = kMessagePrefixSize + kMessageSize;

// Puts message `number` in `buffer`, after "prefix: " when there is a prefix. Gives the length of the
// message alone, or 0 when no file has it.
size_t _MesgServ(int number, char* buffer, const char* prefix, const char* const* inserts, unsigned count);

// The text of an errno value, in a buffer of the thread's record that it allocates when need be. A thread
// that cannot have one gets the text in `spare`, which all such threads share: ISO C lets another call
// overwrite a text, but gives every call one.
char* _errmsg_text(char*& buffer, char* spare, int number, const char* prefix);

// Writes the text and CR LF to the message handle.
HostError write_message_line(const char* text, size_t length);

// Stores the low `width` digits of `value`, unterminated. Gives their end.
inline char* put_hex(char* out, size_t width, unsigned value, char ten = 'A') {
  for (size_t i = width; i--; value >>= 4)
    out[i] = value % 16 < 10 ? '0' + value % 16 : ten + value % 16 - 10;
  return out + width;
}

// A number as an insert.
class Decimal {
 public:
  explicit Decimal(long value) { _ltoa(value, text_, 10); }
  operator const char*() const { return text_; }

 private:
  char text_[sizeof "-2147483648"];
};

template <class... Inserts>
void print_message(int number, const Inserts&... inserts) {
  const char* texts[] = {inserts..., nullptr};
  _PrintErrMsg(number, texts, sizeof...(inserts));
}
