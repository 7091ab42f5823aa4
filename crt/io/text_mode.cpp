// Both directions copy a word at a time between line ends.
#include "io/text_mode.h"

#include <string.h>

#include "format/word.h"

static bool holds(Word word, char byte) { return zero_bytes(word ^ byte * kEachByte); }

// A word is looked at byte by byte only when it holds a byte below 14, which in text is nearly always a line
// end or a tab.
const char* find_line_end(const char* text, const char* end) {
  constexpr Word kAboveCr = ('\r' + 1) * kEachByte;
  for (; end - text >= ptrdiff_t(sizeof(Word)); text += sizeof(Word))
    if (Word word = word_at(text); (word - kAboveCr) & ~word & kEachByte << 7)
      for (size_t i = 0; i < sizeof(Word); ++i)
        if (text[i] == '\r' || text[i] == '\n') return text + i;
  while (text != end && *text != '\r' && *text != '\n') ++text;
  return text;
}

size_t collapse_line_ends(char* text, size_t length) {
  char* out = static_cast<char*>(memchr(text, '\r', length));
  if (!out) return length;
  for (const char* in = out, *end = text + length; in != end;) {
    if (size_t(end - in) >= sizeof(Word) && !holds(word_at(in), '\r')) {
      word_at(out) = word_at(in);
      in += sizeof(Word);
      out += sizeof(Word);
      continue;
    }
    if (*in == '\r' && in + 1 != end && in[1] == '\n') ++in;
    *out++ = *in++;
  }
  return out - text;
}

size_t copy_collapsing(const char*& data, const char* end, char* out, size_t room) {
  constexpr size_t kShortRun = 16;  // the most that move_short takes
  const char* in = data;
  size_t stored = 0;
  while (in != end && stored != room) {
    size_t span = min<size_t>(end - in, room - stored);
    // Short lines are common enough to look at the first word here.
    Word crs = span >= sizeof(Word) ? zero_bytes(word_at(in) ^ '\r' * kEachByte) : 0;
    auto* cr = crs ? in + first_byte(crs) : static_cast<const char*>(memchr(in, '\r', span));
    size_t run = cr ? cr - in : span;
    run <= kShortRun ? move_short(out + stored, in, run) : void(memcpy(out + stored, in, run));
    in += run;
    stored += run;
    if (!cr || stored == room || in + 1 == end) break;
    if (in[1] == '\n') ++in;
    out[stored++] = *in++;
  }
  data = in;
  return stored;
}

size_t expand_line_ends(const char*& data, const char* end, char* out, size_t room, bool& owes_lf) {
  const char* in = data;
  bool after_cr = owes_lf;
  size_t stored = 0;
  if (after_cr && in != end && stored != room) {  // the LF of a pair whose CR went out last time
    out[stored++] = *in++;
    after_cr = false;
  }
  // While a whole word fits twice: a word that holds a line feed is done byte by byte, but not tested again.
  while (end - in >= ptrdiff_t(sizeof(Word)) && room - stored >= 2 * sizeof(Word)) {
    if (Word word = word_at(in); !holds(word, '\n')) {
      word_at(out, stored) = word;
      stored += sizeof(Word);
    } else {
      for (size_t i = 0; i < sizeof(Word); ++i) {
        if (in[i] == '\n') out[stored++] = '\r';
        out[stored++] = in[i];
      }
    }
    in += sizeof(Word);
  }
  while (in != end && stored != room) {
    after_cr = *in == '\n' && !after_cr;
    out[stored++] = after_cr ? '\r' : *in++;
  }
  data = in;
  owes_lf = after_cr;
  return stored;
}
