// Writing bytes to a stream. Output that the host refuses is dropped, so no byte is ever written twice.
#include <limits.h>
#include <qel/sys.h>
#include <string.h>

#include "core/guard.h"
#include "core/local.h"
#include "io/memory_file.h"
#include "io/text_mode.h"

namespace {

// The functions that give a size give how many of their caller's bytes they have disposed of. Fewer than
// all means that the stream is in error, and then only bytes that have reached the file count.

size_t write_raw(FILE* stream, const char* data, size_t size) {
  unsigned written = 0;
  HostError error = _SysWriteFile(stream->handle, data, size, &written);
  return error ? stream->host_failure(error, written) : size;
}

// A line end whose CR reached the file before the device said no counts as not written, and the caller sends
// its LF again: that LF then goes alone, so that the CR is not written twice.
size_t write_text(FILE* stream, const char* text, size_t size) {
  bool owes_lf = stream->flags2 & kLineEndCut && *text == '\n';
  stream->flags2 &= ~kLineEndCut;
  if (!owes_lf && !memchr(text, '\n', size)) return write_raw(stream, text, size);
  char* translated = __conv_buf();
  if (!translated) {
    if (owes_lf) stream->flags2 |= kLineEndCut;
    return stream->host_failure(HOST_ERROR_NO_MEMORY, size_t{0});
  }
  for (const char *next = text, *end = text + size; next != end;) {
    const char* start = next;
    bool owed = owes_lf;
    size_t count = expand_line_ends(next, end, translated, kConversionBufferSize, owes_lf);
    if (owes_lf) {  // the pair goes out together, next time
      --count;
      owes_lf = false;
    }
    size_t written = write_raw(stream, translated, count);
    if (written < count) {
      // Where the bytes that went out end in the text, and whether they end inside a pair.
      next = start;
      expand_line_ends(next, end, translated, written, owed);
      if (owed) stream->flags2 |= kLineEndCut;
      return next - text;
    }
  }
  return size;
}

size_t _flush_buffer(FILE* stream, const char* data, size_t size) {
  if (size == 0) return 0;
  if (stream->mode & kModeAppend && !stream->is_device())
    if (HostError error = _SysSetFilePtr(stream->handle, 0, SEEK_END, &stream->open_pos))
      return stream->host_failure(error, 0);
  return stream->text ? write_text(stream, data, size) : write_raw(stream, data, size);
}

size_t _write_stream(FILE* stream, const char* data, size_t size) {
  return stream->is_memory() ? _WriteMem(stream, data, size) : _flush_buffer(stream, data, size);
}

void store(FILE* stream, const char* data, size_t size) {
  memcpy(stream->cursor, data, size);
  stream->cursor += size;
}

// Writes the buffer out with `data`, which fits, at its end.
size_t store_and_flush(FILE* stream, const char* data, size_t size) {
  size_t earlier = stream->waiting();
  store(stream, data, size);
  stream->cursor = stream->buf_base;
  return max(_flush_buffer(stream, stream->buf_base, earlier + size), earlier) - earlier;
}

size_t write_lines(FILE* stream, const char* lines, size_t size) {
  if (size <= stream->room()) return store_and_flush(stream, lines, size);
  return write_waiting(stream) ? _flush_buffer(stream, lines, size) : 0;
}

size_t through_last_line_feed(const char* data, size_t size) {
  while (size && data[size - 1] != '\n') --size;
  return size;
}

size_t _write_buffered(FILE* stream, const char* data, size_t size) {
  size_t done = 0;
  if (stream->buffering == _IOLBF)
    if (size_t lines = through_last_line_feed(data, size)) done = write_lines(stream, data, lines);
  while (!stream->in_error() && size - done > stream->room())
    done += store_and_flush(stream, data + done, stream->room());
  if (stream->in_error()) return done;
  store(stream, data + done, size - done);
  return size;
}

size_t write_bytes(FILE* stream, const void* data, size_t size) {
  auto* bytes = static_cast<const char*>(data);
  size_t done =
      stream->is_buffered() ? _write_buffered(stream, bytes, size) : _write_stream(stream, bytes, size);
  if (done) stream->last_op = StreamOperation::kWrite;
  return done;
}

// Gives the length of the text, or EOF. A text longer than an int holds counts as INT_MAX: success is never
// negative.
int _puts_core(FILE* stream, const char* text) {
  size_t length = strlen(text);
  return write_bytes(stream, text, length) == length ? min<size_t>(length, INT_MAX) : EOF;
}

}  // namespace

bool may_write(FILE* stream) {
  if (stream->in_error()) return fail(ERT_STREAMERR, false);
  if (!stream->writable()) return fail(ERT_NOTWRITE, false);
  if (!stream->is_reading()) return true;
  return stream->at_end() ? give_back_input(stream) : fail(ERT_READTHENWRITE, false);
}

bool begin_writing(FILE* stream) {
  if (may_write(stream)) return true;
  stream->set_error();
  return false;
}

bool write_waiting(FILE* stream) {
  size_t size = stream->waiting();
  stream->cursor = stream->buf_base;
  return _flush_buffer(stream, stream->buf_base, size) == size;
}

int _putbyte_stream(char byte, FILE* stream) { return write_bytes(stream, &byte, 1) ? byte : EOF; }

int _write_fmt_stream(const void* data, FILE* stream, size_t size) {
  return begin_writing(stream) && write_bytes(stream, data, size) == size ? size : -1;
}

// fputc when the byte cannot simply be stored. The caller holds the stream's own lock.
[[gnu::noinline]] static int fputc_slowly(char byte, FILE* stream) {
  stream->orient_bytes();
  FileLock lock(stream);
  return lock && begin_writing(stream) ? _putbyte_stream(byte, stream) : EOF;
}

extern "C" int fputc(int c, FILE* stream) {
  Guard guard;
  GuardedLock lock(stream->lock, "fputc");
  if (!lock) return EOF;
  char byte = c;
  // A stream being written has its orientation; one with room has a buffer, so it is no memory stream.
  if (stream->is_writing() && !stream->in_error() && stream->room() &&
      (byte != '\n' || stream->buffering == _IOFBF)) [[likely]]
    return *stream->cursor++ = byte;
  return fputc_slowly(byte, stream);
}

extern "C" int putchar(int c) { return fputc(c, stdout); }
extern "C" [[gnu::alias("fputc")]] int putc(int, FILE*);
extern "C" [[gnu::alias("putchar")]] int _fputchar(int);

extern "C" size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, 0);
  stream->orient_bytes();
  size_t total;
  if (__builtin_mul_overflow(size, count, &total)) return fail(ERT_INVAL, 0);
  if (total == 0) return 0;
  StreamLock lock(stream, "fwrite");
  if (!lock || !may_write(stream)) return 0;
  size_t done = write_bytes(stream, data, total);
  return done == total ? count : done / size;
}

extern "C" int fputs(const char* text, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, EOF);
  stream->orient_bytes();
  if (!text) return EOF;
  if (!*text) return 0;
  StreamLock lock(stream, "fputs");
  return lock && may_write(stream) ? _puts_core(stream, text) : EOF;
}

extern "C" int puts(const char* text) {
  Guard guard;
  FILE* stream = stdout;
  stream->orient_bytes();
  StreamLock lock(stream, "puts");
  if (!lock || !may_write(stream) || !text) return EOF;
  int length = _puts_core(stream, text);
  return length == EOF || _putbyte_stream('\n', stream) == EOF ? EOF : length + (length < INT_MAX);
}
