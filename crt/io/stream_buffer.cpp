// A stream's buffer: setting it up and emptying it. Also the two indicators.
#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>

#include "core/guard.h"
#include "core/local.h"
#include "io/stream.h"

namespace {

// Sets up, replaces and empties stream buffers, and reads or clears the end and error indicators.
// Flushing goes through _flush_stream, which sends waiting output on or moves the file handle back
// over input that was read ahead but not consumed. The functions that walk all streams take the
// list lock first and then each stream's own lock, an order to keep. Flushed tells a failed flush
// from a lock that was not obtained, because _flushall stops only for the latter.
enum class Flushed { kDone, kFailed, kNoLock };
enum class Leaving { kNothing, kDeviceInput };

// A program flushes every stream to push its output out, and what a pipe or a device has sent would then be
// lost for good: so fflush(NULL) leaves a stream that reads from one as it is.
Flushed lock_and_flush(FILE* stream, const char* caller, Leaving leaving = Leaving::kNothing) {
  ScopedLock lock(stream->lock, caller);
  if (!lock) return Flushed::kNoLock;
  if (leaving == Leaving::kDeviceInput && stream->is_device() && stream->is_reading()) return Flushed::kDone;
  return _flush_stream(stream) ? Flushed::kFailed : Flushed::kDone;
}

}  // namespace

void* allocate_for(const FILE* stream, size_t size) {
  return stream->flags & kStaticStream ? allocate_for_good(size) : malloc(size);
}

int _alloc_buffer(FILE* stream, int buffering, size_t size, char* buffer) {
  char* base = buffer ? buffer : static_cast<char*>(allocate_for(stream, size));
  if (!base) return fail(ERT_NOMEM, 1);
  // The new storage is already in hand, so failure above leaves the old buffer untouched. This
  // call also clears the sizes, the mode and kUserBuffer, so the new values must be set after it.
  free_buffer(stream);
  stream->cursor = stream->input_end = stream->buf_base = base;
  stream->buf_size = size;
  stream->buffering = buffering;
  if (buffer) stream->flags |= kUserBuffer;
  return 0;
}

void free_buffer(FILE* stream) {
  // A buffer supplied by the caller stays the caller's to release.
  if (stream->buf_base && !(stream->flags & kUserBuffer)) free(stream->buf_base);
  stream->cursor = stream->input_end = stream->buf_base = nullptr;
  stream->buf_size = stream->avail = stream->reserve = 0;
  stream->buffering = _IONBF;
  stream->flags &= ~kUserBuffer;
}

size_t size_in_file(const FILE* stream) {
  size_t size = stream->waiting();
  // Each LF in a text stream goes out as CR LF, so "a\nb\n" waits as 4 bytes but takes 6 in the
  // file.
  if (stream->text)
    for (const char *text = stream->buf_base, *end = stream->cursor;
         (text = static_cast<const char*>(memchr(text, '\n', end - text))); ++text)
      ++size;
  return size;
}

size_t read_ahead(const FILE* stream) { return stream->buffered_input() + (stream->held != kNothingHeld); }

void discard_input(FILE* stream) {
  stream->cursor = stream->input_end = stream->buf_base;
  stream->avail = stream->pushback_count = 0;
  stream->held = kNothingHeld;
}

bool give_back_input(FILE* stream) {
  // Measured before discard_input resets the pointers and the held byte. With 10 bytes buffered
  // and one held, the handle moves back 11. A device gets no seek.
  size_t ahead = stream->is_device() ? 0 : read_ahead(stream);
  discard_input(stream);
  unsigned position;
  HostError error = ahead ? _SysSetFilePtr(stream->handle, -ahead, SEEK_CUR, &position) : HOST_OK;
  return !error || fail_host(error, false);
}

int _flush_stream(FILE* stream) {
  if (stream->is_closed()) return 0;
  if (stream->in_error()) return fail(ERT_STREAMERR, 1);
  // With no buffer there is nothing to write or seek over, so only pushed-back bytes are dropped.
  if (stream->is_device() && !stream->is_buffered())
    stream->pushback_count = 0;
  else if (stream->is_writing() ? !write_waiting(stream) : !give_back_input(stream))
    return 1;
  // Once last_op is no longer kWrite, begin_reading accepts the stream, so a flush permits turning
  // from writing to reading. A failed flush leaves last_op as it was.
  stream->last_op = StreamOperation::kFlushed;
  return 0;
}

extern "C" int fflush(FILE* stream) {
  Guard guard;
  ScopedLock list(anchor.stream_list_lock, "fflush");
  if (!list) return EOF;
  if (stream) return lock_and_flush(stream, "fflush") == Flushed::kDone ? 0 : EOF;
  int result = 0;
  // One stream's failure does not stop the rest from being flushed; it only turns the result into
  // EOF.
  for (stream = anchor.newest_stream; stream; stream = stream->older)
    if (lock_and_flush(stream, "fflush", Leaving::kDeviceInput) != Flushed::kDone) result = EOF;
  return result;
}

extern "C" int _flushall() {
  Guard guard;
  ScopedLock list(anchor.stream_list_lock, "_flushall");
  if (!list) return -1;
  int count = 0;
  // Counts every listed stream, even one whose flush failed. Unlike fflush(NULL), this also
  // discards input read from devices.
  for (FILE* stream = anchor.newest_stream; stream; stream = stream->older, ++count)
    if (lock_and_flush(stream, "_flushall") == Flushed::kNoLock) return -1;
  return count;
}

extern "C" int setvbuf(FILE* stream, char* buffer, int kind, size_t size) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, 1);
  if (kind != _IOFBF && kind != _IOLBF && kind != _IONBF) return fail(ERT_BUFMODE, 1);
  // Size 0 is refused only with a caller's buffer; without one it means BUFSIZ.
  if (kind != _IONBF && buffer && size == 0) return fail(ERT_BUFSIZE, 1);
  ScopedLock lock(stream->lock, "setvbuf");
  if (!lock) return 1;
  if (stream->is_memory()) return fail(ERT_MEMSTREAM, 1);
  // Any earlier operation, even a flush, rules out changing the buffer.
  if (stream->last_op != StreamOperation::kNone) return fail(ERT_BUFLATE, 1);
  if (kind != _IONBF) return _alloc_buffer(stream, kind, size ? size : BUFSIZ, buffer);
  free_buffer(stream);
  return 0;
}

extern "C" void setbuf(FILE* stream, char* buffer) {
  setvbuf(stream, buffer, buffer ? _IOFBF : _IONBF, BUFSIZ);
}

extern "C" int feof(FILE* stream) {
  Guard guard;
  ScopedLock lock(stream->lock, "feof");
  return lock ? stream->state & kAtEnd : 0;
}

extern "C" int ferror(FILE* stream) {
  Guard guard;
  ScopedLock lock(stream->lock, "ferror");
  // Without the lock the answer is 1, as for a stream in error, whereas feof answers 0.
  return lock ? stream->state & kInError : 1;
}

extern "C" void clearerr(FILE* stream) {
  Guard guard;
  ScopedLock lock(stream->lock, "clearerr");
  // There is no result through which to report a missing lock.
  lock.require(__LINE__);
  stream->state = 0;
}
