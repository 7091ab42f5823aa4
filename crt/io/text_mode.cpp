#include "io/text_mode.h"

#include <string.h>

size_t collapse_line_ends(char* text, size_t length) {
  char* out = static_cast<char*>(memchr(text, '\r', length));
  if (!out) return length;
  for (const char* in = out, *end = text + length; in != end; ++in)
    if (*in != '\r' || in + 1 == end || in[1] != '\n') *out++ = *in;
  return out - text;
}

size_t expand_line_ends(const char*& data, const char* end, char* out, size_t room, bool& owes_lf) {
  const char* in = data;
  bool after_cr = owes_lf;
  size_t stored = 0;
  while (in != end && stored != room) {
    after_cr = *in == '\n' && !after_cr;
    out[stored++] = after_cr ? '\r' : *in++;
  }
  data = in;
  owes_lf = after_cr;
  return stored;
}
