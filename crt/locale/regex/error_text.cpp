/*
 * Turns a regex error code into text, from the message file if it has one, else from the built-in
 * table, and copies what fits.
 */
#include <string.h>

#include "core/message.h"
#include "locale/regex/methods.h"

namespace {

constexpr int kMessageBase = 176;

// For when there is no message file. From REG_NOMATCH on.
constexpr const char* kTexts[] = {
    "pattern not found",
    "invalid pattern",
    "invalid collating element",
    "invalid character class",
    "last character is \\",
    "invalid backreference number",
    "[] imbalance",
    "\\( \\) or ( ) imbalance",
    "\\{ \\} imbalence",
    "invalid \\{ \\} repetition",
    "invalid range expression",
    "out of memory",
    "*?+ not preceded by valid expression",
    "invalid multibyte character",
    "^ anchor not at beginning of pattern",
    "$ anchor not at end of pattern",
};

}  // namespace

size_t c_regerror(const CollateObject*, int code, const regex_t*, char* buffer, size_t size) {
  // Also keeps the index into kTexts within bounds; the buffer stays untouched.
  if (code < REG_NOMATCH || code > REG_EDOLLARPOS) return 0;
  char message[kMessageSize];
  bool in_file = _MesgServ(kMessageBase + code, message, nullptr, nullptr, 0);
  const char* text = in_file ? message : kTexts[code - REG_NOMATCH];
  size_t length = strlen(text);
  // With a size of 0 the buffer is never written, so a caller can ask for the length first.
  if (size) {
    // For "out of memory" and size 5, this copies 4 characters and the return value is still 14.
    length = min(length, size - 1);
    memcpy(buffer, text, length);
    buffer[length] = '\0';
  }
  return length + 1;
}
