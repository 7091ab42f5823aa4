// Wide characters on a stream. One is a single byte, or a lead byte times 256 plus a trail byte; which
// bytes lead is all that the stream knows of the code.
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "core/guard.h"
#include "io/stream.h"
#include "locale/c_locale.h"

namespace {

bool leads(const FILE* stream, unsigned byte) { return __isdbcslead(byte, stream->dbcs_ranges); }

char high_byte(int wide) { return wide >> 8; }
char low_byte(int wide) { return wide; }

// A zero trail byte makes no pair: 0x8100 is refused even where 0x81 leads.
bool is_double_byte(const FILE* stream, int wide) { return leads(stream, high_byte(wide)) && low_byte(wide); }

}  // namespace

void _CrtStream::copy_lead_bytes() {
  if (anchor.lead_bytes)
    memcpy(dbcs_ranges, anchor.lead_bytes, sizeof dbcs_ranges);
  else
    dbcs_ranges[0] = 0;
}

void _CrtStream::orient_wide() {
  // Only the first orientation counts. Later calls leave the table alone, so the lead bytes do not
  // change here in the middle of a stream.
  if (orientation) return;
  copy_lead_bytes();
  orientation = kWideOriented;
}

int _fgetmbc(FILE* stream) {
  int first = _getc_for_scan(stream);
  if (first == EOF || !leads(stream, first)) return first;
  int trail = _fgetc_core(stream);
  // The end of the stream and a zero byte both fail as a trail. Where 0x81 leads, the bytes 0x81
  // 0x40 give 0x8140.
  return trail > 0 ? first << 8 | trail : fail(EILSEQ, EOF);
}

int _unget_mbchar(int wide, FILE* stream) {
  if (!high_byte(wide)) {
    // A lead byte pushed back alone would take whatever byte follows it as its trail when read
    // again.
    if (_mb_cur_max == 2 && leads(stream, low_byte(wide))) return EOF;
    return _ungetc_core(low_byte(wide), stream) == EOF ? EOF : wide;
  }
  if (_mb_cur_max == 1 || !is_double_byte(stream, wide)) return EOF;
  // The trail goes back first, because the byte pushed back last is the first to be read.
  if (_ungetc_core(low_byte(wide), stream) == EOF) return EOF;
  if (_ungetc_core(high_byte(wide), stream) != EOF) return wide;
  // The lead found no room, so the trail is taken out again and no half character stays behind.
  _fgetc_core(stream);
  return EOF;
}

int _fputwc_core(int wide, FILE* stream) {
  if (!begin_writing(stream)) return EOF;
  // Checked before any byte goes out: a value above 0xFF must be a valid pair, and a smaller one
  // must not be a lead byte, which would swallow the byte after it.
  if (high_byte(wide) ? !is_double_byte(stream, wide) : leads(stream, low_byte(wide)))
    return fail(EILSEQ, EOF);
  if (high_byte(wide) && _putbyte_stream(high_byte(wide), stream) == EOF) return EOF;
  return _putbyte_stream(low_byte(wide), stream) == EOF ? EOF : wide;
}

extern "C" int fwide(FILE* stream, int mode) {
  // A mode of 0 only asks, and an orientation once set is not changed.
  if (mode && !stream->orientation) stream->orientation = mode > 0 ? kWideOriented : kByteOriented;
  return stream->orientation;
}

extern "C" wint_t fgetwc(FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, WEOF);
  StreamLock lock(stream, "fgetwc");
  if (!lock) return WEOF;
  stream->orient_wide();
  return _fgetmbc(stream);
}

extern "C" wint_t getwchar() { return fgetwc(stdin); }
extern "C" [[gnu::alias("fgetwc")]] wint_t getwc(FILE*);

extern "C" wint_t ungetwc(wint_t c, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, WEOF);
  stream->orient_wide();
  if (c == WEOF) return fail(ERT_UNGETEOF, WEOF);
  ScopedLock lock(stream->lock, "ungetwc");
  return lock ? _unget_mbchar(c, stream) : WEOF;
}

extern "C" wchar_t* fgetws(wchar_t* buffer, int size, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, nullptr);
  stream->orient_wide();
  StreamLock lock(stream, "fgetws");
  // A size of 1 passes: the loop then reads nothing and the result is an empty string.
  if (!lock || !begin_reading(stream) || size <= 0) return nullptr;

  int length = 0;
  while (length < size - 1) {
    int wide = _fgetmbc(stream);
    if (wide == EOF) {
      // The end of the stream after some characters still gives a line. After an error the result
      // is null, and what the buffer already holds is left without a terminator.
      if (length == 0 || !stream->at_end()) return nullptr;
      break;
    }
    buffer[length++] = wide;
    if (wide == '\n') break;
  }
  buffer[length] = 0;
  return buffer;
}

extern "C" wint_t fputwc(wchar_t c, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, WEOF);
  StreamLock lock(stream, "fputwc");
  if (!lock) return WEOF;
  stream->orient_wide();
  return _fputwc_core(c, stream);
}

extern "C" wint_t putwchar(wchar_t c) { return fputwc(c, stdout); }
extern "C" [[gnu::alias("fputwc")]] wint_t putwc(wchar_t, FILE*);

extern "C" int fputws(const wchar_t* text, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, EOF);
  stream->orient_wide();
  StreamLock lock(stream, "fputws");
  // Asked here as well as for each character, so that an empty text also fails on a stream that
  // cannot be written.
  if (!lock || !begin_writing(stream)) return EOF;
  int count = 0;
  for (; text[count]; ++count)
    if (_fputwc_core(text[count], stream) == EOF) return EOF;
  return count;
}
