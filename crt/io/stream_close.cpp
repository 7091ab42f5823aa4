// The list of streams, and closing them.
#include <qel/sys.h>
#include <stdlib.h>

#include "core/guard.h"
#include "io/handle_table.h"
#include "io/memory_file.h"
#include "io/stream_list.h"

namespace {

bool write_out(FILE* stream, Closing closing) {
  if (!stream->is_buffered() || !stream->is_writing() || stream->flags & kTemporaryStream) return true;
  return closing == Closing::kRegardless ? write_waiting(stream) : _flush_stream(stream) == 0;
}

bool close_handle(FILE* stream) {
  // Closed already when an earlier attempt failed. A handle that fails to close is gone all the same, and its
  // number may have been given to another file since: a second attempt must not close that.
  if (int handle = stream->handle; handle != kNoHandle) {
    stream->handle = kNoHandle;
    reset_handle(handle, 0);
    if (HostError error = _SysCloseFile(handle)) return stream->host_failure(error, false);
  }
  HostError error = stream->flags & kTemporaryStream ? _SysForceDelete(stream->file_name) : HOST_OK;
  return !error || stream->host_failure(error, false);
}

// The caller holds the stream-list lock.
int _CloseStream(FILE* stream, Closing closing = Closing::kKeepOnFailure) {
  {
    ScopedLock lock(stream->lock, "_CloseStream");
    if (!lock || !close_file(stream, closing)) return EOF;
  }
  _release_stream(stream);
  return 0;
}

// From the newest to the oldest, until `visit`, which may free the record, gives false.
template <class Visit>
bool each_dynamic_stream(Visit visit) {
  for (FILE *stream = anchor.newest_stream, *older; stream; stream = older) {
    older = stream->older;
    if (!(stream->flags & kStaticStream) && !visit(stream)) return false;
  }
  return true;
}

}  // namespace

void link_stream(FILE* stream) {
  stream->older = anchor.newest_stream;
  if (stream->older) stream->older->newer = stream;
  anchor.newest_stream = stream;
}

bool is_listed(const FILE* wanted) {
  const FILE* stream = anchor.newest_stream;
  while (stream && stream != wanted) stream = stream->older;
  return stream;
}

void mark_closed(FILE* stream) {
  free_buffer(stream);
  discard_input(stream);
  stream->kind = StreamKind::kHandle;
  stream->handle = kNoHandle;
  stream->mode = 0;
  stream->last_op = StreamOperation::kFlushed;
}

bool close_file(FILE* stream, Closing closing) {
  bool insist = closing == Closing::kRegardless;
  if (stream->is_closed()) return insist || fail(ERT_BADHANDLE, false);
  if (!write_out(stream, closing) && !insist) return false;
  if (!(stream->is_memory() ? close_memory(stream) : close_handle(stream)) && !insist) return false;
  mark_closed(stream);
  return true;
}

void _release_stream(FILE* stream) {
  if (stream->flags & kStaticStream) return;
  // The standard streams are older than any other, so a record without an older one was never listed.
  if (stream->older) {
    stream->older->newer = stream->newer;
    (stream->newer ? stream->newer->older : anchor.newest_stream) = stream->older;
  }
  _SemClose(&stream->lock);
  free(stream->dd_name);
  free(stream->file_name);
  free(stream);
}

void close_all_streams() {
  // If this lock is not to be had, its owner was stopped while it waited for something, with the list intact.
  ScopedLock list(anchor.stream_list_lock, "_fcloseall");
  flush_standard_streams();
  each_dynamic_stream([](FILE* stream) {
    _CloseStream(stream, Closing::kRegardless);
    return true;
  });
}

extern "C" int fclose(FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, EOF);
  ScopedLock list(anchor.stream_list_lock, "fclose");
  return list && is_listed(stream) ? _CloseStream(stream) : EOF;
}

extern "C" int _fcloseall() {
  Guard guard;
  ScopedLock list(anchor.stream_list_lock, "_fcloseall");
  int count = 0;
  auto close = [&](FILE* stream) {
    if (stream->flags & kLibraryStream) return true;
    ++count;
    return _CloseStream(stream) == 0;
  };
  return list && each_dynamic_stream(close) ? count : EOF;
}

extern "C" int _rmtmp() {
  Guard guard;
  ScopedLock list(anchor.stream_list_lock, "_rmtmp");
  if (!list) return 0;
  int count = 0;
  each_dynamic_stream([&](FILE* stream) {
    if (stream->flags & kTemporaryStream && _CloseStream(stream) == 0) ++count;
    return true;
  });
  return count;
}
