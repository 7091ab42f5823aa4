// Reading bytes from a stream, and pushing them back.
#include <qel/sys.h>
#include <string.h>

#include "core/guard.h"
#include "core/local.h"
#include "io/memory_file.h"
#include "io/text_mode.h"

namespace {

constexpr size_t kLargestFill = kConversionBufferSize;
constexpr size_t kLargestLineFill = 4088;

// Only a device or a pipe can keep a read waiting, so only there may a signal abandon it. A file's read
// always ends at once, and abandoning it would lose the bytes that the handle has already moved past: the
// signal waits for the caller's return like any other. A signal that abandons a read just after its bytes
// came finds their count already set, and they are delivered.
HostError _read_handle_guarded(const FILE* stream, char* buffer, size_t size, unsigned* count) {
  auto read = [=] { return _SysReadFile(stream->handle, buffer, size, count); };
  if (!stream->is_device()) return read();
  *count = 0;
  HostError error = interruptible_wait(read);
  return error == HOST_ERROR_INTERRUPTED && *count - 1 < size ? HOST_OK : error;
}

HostError step_back(FILE* stream, size_t count) {
  unsigned position;
  return _SysSetFilePtr(stream->handle, -count, SEEK_CUR, &position);
}

size_t end_of_data(FILE* stream) {
  stream->state |= kAtEnd;
  return fail(ERT_READEOF, 0);
}

// From a device the first Ctrl-Z ends the text, for good.
size_t end_device_text(FILE* stream, const char* text, size_t count) {
  auto* end = static_cast<const char*>(memchr(text, kCtrlZ, count));
  if (!end) return count;
  stream->flags2 |= kDataEnded;
  return end == text ? end_of_data(stream) : end - text;
}

// In a file only the very last byte can. It is left for the next fill, which finds it alone.
size_t end_file_text(FILE* stream, const char* text, size_t count, bool more_may_follow) {
  if (text[count - 1] != kCtrlZ || stream->flags2 & kCtrlZCut) return count;
  unsigned more = 0;
  if (char next; more_may_follow)
    if (HostError error = _read_handle_guarded(stream, &next, 1, &more))
      return stream->host_failure(error, 0);
  if (!more && count == 1) return end_of_data(stream);
  if (HostError error = step_back(stream, 1)) return stream->host_failure(error, 0);
  return more ? count : count - 1;
}

// Delivers from 1 to `size` untranslated bytes; 0 at the end of the data or after an error.
size_t _fill_buffer(FILE* stream, char* buffer, size_t size) {
  if (stream->is_memory()) return _ReadMem(stream, buffer, size);

  size_t count = 0;
  if (stream->held != kNothingHeld) buffer[count++] = stream->held;
  // What a device has already sent must not wait for more.
  if (count < size && !(stream->flags2 & kDataEnded) && !(count && stream->is_device())) {
    unsigned received;
    if (HostError error = _read_handle_guarded(stream, buffer + count, size - count, &received))
      return stream->host_failure(error, 0);
    count += received;
  }
  stream->held = kNothingHeld;
  if (count == 0) return end_of_data(stream);
  if (!stream->text) return count;
  return stream->is_device() ? end_device_text(stream, buffer, count)
                             : end_file_text(stream, buffer, count, count == size);
}

// What a CR that came alone stands for.
char resolve_cr(FILE* stream) {
  int saved = errno;
  char next;
  if (!_fill_buffer(stream, &next, 1)) {
    stream->state &= ~kAtEnd;
    if (!stream->in_error()) errno = saved;
    return '\r';
  }
  if (next == '\n') return '\n';
  stream->held = next;
  return '\r';
}

// Translates what a fill has delivered, in place, for a reader without a buffer. Gives the new count, which
// is 0 only if it was.
size_t _read_buffered(FILE* stream, char* text, size_t count) {
  if (!stream->text || stream->is_memory() || count == 0) return count;
  if (text[count - 1] == '\r') {
    if (count == 1) {
      *text = resolve_cr(stream);
      return 1;
    }
    stream->held = '\r';
    --count;
  }
  return collapse_line_ends(text, count);
}

size_t receive(FILE* stream, char* buffer, size_t size) {
  size_t count = _read_buffered(stream, buffer, _fill_buffer(stream, buffer, size));
  if (count) stream->last_op = StreamOperation::kRead;
  return count;
}

// ---- The bytes of the file that a buffer holds, translated as they are taken ----

size_t untranslated_input(const FILE* stream) {
  size_t size = stream->buffered_input();
  if (!stream->text) return size;
  auto* cr = static_cast<const char*>(memchr(stream->cursor, '\r', size));
  return cr ? cr - stream->cursor : size;
}

// Whether the buffer holds input, if need be after a fill. A CR that ends a fill waits for the next one,
// unless it came alone, so that the byte that decides what it stands for is nearly always in the buffer.
bool has_input(FILE* stream) {
  if (stream->cursor != stream->input_end) return true;
  char* start = stream->buf_base;
  size_t count = _fill_buffer(stream, start, min(stream->buf_size, kLargestFill));
  if (stream->text && count > 1 && start[count - 1] == '\r') {
    stream->held = '\r';
    --count;
  }
  stream->cursor = start;
  stream->input_end = start + count;
  stream->avail = untranslated_input(stream);
  if (count) stream->last_op = StreamOperation::kRead;
  return count;
}

// The CR at `cursor`, or the LF of the CR LF that it begins.
char take_line_end(FILE* stream) {
  char byte = *stream->cursor++;
  if (stream->cursor == stream->input_end) return resolve_cr(stream);
  if (*stream->cursor == '\n') byte = *stream->cursor++;
  return byte;
}

// Stores from 1 to `size` bytes of the buffer's input, which there must be.
size_t take_input(FILE* stream, char* to, size_t size) {
  if (!stream->avail && !(stream->avail = untranslated_input(stream))) {
    *to = take_line_end(stream);
    stream->avail = untranslated_input(stream);
    return 1;
  }
  if (size > stream->avail && stream->avail < stream->buffered_input()) {
    // A CR ends the run: the lines after it are taken in the same pass rather than by a call for each.
    const char* from = stream->cursor;
    size = copy_collapsing(from, stream->input_end, to, size);
    stream->cursor = const_cast<char*>(from);
    stream->avail = untranslated_input(stream);
    return size;
  }
  size = min<size_t>(size, stream->avail);
  memcpy(to, stream->cursor, size);
  stream->cursor += size;
  stream->avail -= size;
  return size;
}

char take_pushback(FILE* stream) {
  if (--stream->pushback_count == 0) stream->avail = stream->reserve;
  return stream->pushback[stream->pushback_count];
}

// Each of the next three stores from 1 to `size` bytes, or none at the end of the data or after an error.

size_t read_some(FILE* stream, char* to, size_t size) {
  if (stream->pushback_count) {
    *to = take_pushback(stream);
    return 1;
  }
  if (stream->is_buffered()) return has_input(stream) ? take_input(stream, to, size) : 0;
  if (stream->is_memory()) return receive(stream, to, size);
  size = min(size, kLargestFill);
  if (!stream->text || size == 1) return receive(stream, to, size);
  char* text = __conv_buf();
  if (!text) return stream->host_failure(HOST_ERROR_NO_MEMORY, size_t{0});
  size_t count = receive(stream, text, size);
  memcpy(to, text, count);
  return count;
}

size_t through_line_feed(const char* text, size_t count) {
  auto* end = static_cast<const char*>(memchr(text, '\n', count));
  return end ? end + 1 - text : count;
}

// Reads ahead, and returns to the file what lies beyond the line.
size_t read_some_of_unbuffered_line(FILE* stream, char* to, size_t size) {
  char* text = __conv_buf();
  if (!text) return stream->host_failure(HOST_ERROR_NO_MEMORY, size_t{0});
  size_t received = _fill_buffer(stream, text, min(size, kLargestLineFill));
  size_t count = through_line_feed(text, received);
  if (count < received) {
    if (HostError error = step_back(stream, received - count)) return stream->host_failure(error, 0);
    stream->state &= ~kAtEnd;
  }
  count = _read_buffered(stream, text, count);
  if (count) stream->last_op = StreamOperation::kRead;
  memcpy(to, text, count);
  return count;
}

// Stores from 1 to `size` bytes of the line that begins at `cursor`, which the buffer holds. Text is looked
// at once, for either line end; what comes after is looked at by the next reader.
size_t take_line(FILE* stream, char* to, size_t size) {
  if (!stream->text)
    return take_input(stream, to, through_line_feed(stream->cursor, min(size, stream->buffered_input())));
  size_t count = 0;
  while (count < size && stream->cursor != stream->input_end) {
    const char* limit = stream->cursor + min(size - count, stream->buffered_input());
    size_t run = find_line_end(stream->cursor, limit) - stream->cursor;
    memcpy(to + count, stream->cursor, run);
    stream->cursor += run;
    count += run;
    if (count == size || stream->cursor == stream->input_end) break;
    char byte = *stream->cursor == '\n' ? *stream->cursor++ : take_line_end(stream);
    to[count++] = byte;
    if (byte == '\n') break;
  }
  stream->avail = 0;
  return count;
}

size_t read_some_of_line(FILE* stream, char* to, size_t size) {
  if (stream->pushback_count) return read_some(stream, to, 1);
  if (stream->is_buffered()) return has_input(stream) ? take_line(stream, to, size) : 0;
  if (stream->is_memory() || stream->is_device()) return read_some(stream, to, 1);
  return read_some_of_unbuffered_line(stream, to, size);
}

// Gives the length of what it has stored, without a terminator; 0 for no line.
size_t read_line(FILE* stream, char* line, size_t limit, const char* caller) {
  StreamLock lock(stream, caller);
  if (!lock || !begin_reading(stream)) return 0;
  size_t length = 0;
  while (size_t count = read_some_of_line(stream, line + length, limit - length)) {
    length += count;
    if (length == limit || line[length - 1] == '\n' || stream->in_error()) break;
  }
  return stream->in_error() ? 0 : length;
}

}  // namespace

int _fgetc_core(FILE* stream) {
  char byte;
  return read_some(stream, &byte, 1) ? byte : EOF;
}

int _ungetc_core(int byte, FILE* stream) {
  if (stream->in_error()) return fail(ERT_STREAMERR, EOF);
  if (stream->is_writing()) return stream->refuse(ERT_UNGETWRITE, EOF);
  if (!stream->readable()) return stream->refuse(ERT_NOTREAD, EOF);
  if (stream->pushback_count == sizeof stream->pushback) return fail(ERT_UNGETFULL, EOF);
  if (!stream->pushback_count) stream->reserve = stream->avail;
  stream->avail = 0;
  stream->pushback[stream->pushback_count++] = byte;
  stream->last_op = StreamOperation::kRead;
  stream->state &= ~kAtEnd;
  return byte;
}

// fgetc when no byte is ready. The caller holds the stream's own lock.
[[gnu::noinline]] static int fgetc_slowly(FILE* stream) {
  stream->orient_bytes();
  FileLock lock(stream);
  return lock && begin_reading(stream) ? _fgetc_core(stream) : EOF;
}

extern "C" int fgetc(FILE* stream) {
  Guard guard;
  GuardedLock lock(stream->lock, "fgetc");
  if (!lock) return EOF;
  return byte_ready(stream) ? take_ready_byte(stream) : fgetc_slowly(stream);
}

extern "C" int getchar() { return fgetc(stdin); }
extern "C" [[gnu::alias("fgetc")]] int getc(FILE*);
extern "C" [[gnu::alias("getchar")]] int _fgetchar();

extern "C" int ungetc(int c, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, EOF);
  if (c == EOF) return fail(ERT_UNGETEOF, EOF);
  stream->orient_bytes();
  ScopedLock lock(stream->lock, "ungetc");
  return lock ? _ungetc_core(c, stream) : EOF;
}

extern "C" size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, 0);
  size_t total;
  if (__builtin_mul_overflow(size, count, &total)) return fail(ERT_INVAL, 0);
  if (total == 0) return 0;
  stream->orient_bytes();
  StreamLock lock(stream, "fread");
  if (!lock) return 0;
  if (!stream->readable() && !stream->in_error()) return stream->refuse(ERT_NOTREAD, 0);
  if (!begin_reading(stream)) return 0;

  for (size_t done = 0; done < total;) {
    size_t more = stream->in_error() ? 0 : read_some(stream, at<char>(buffer, done), total - done);
    if (!more) return done / size;
    done += more;
  }
  return count;
}

extern "C" char* fgets(char* buffer, int size, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, nullptr);
  stream->orient_bytes();
  if (size <= 0) {
    ScopedLock lock(stream->lock, "fgets");
    if (lock) stream->set_error();
    return nullptr;
  }
  size_t length = 0;
  if (size > 1 && !(length = read_line(stream, buffer, size - 1, "fgets"))) return nullptr;
  buffer[length] = '\0';
  return buffer;
}

extern "C" char* gets(char* buffer) {
  Guard guard;
  stdin->orient_bytes();
  size_t length = read_line(stdin, buffer, SIZE_MAX, "gets");
  if (!length) return nullptr;
  buffer[length - (buffer[length - 1] == '\n')] = '\0';
  return buffer;
}
