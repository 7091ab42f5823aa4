// A stream's position: an offset in the file, also in text mode, where the line ends of the file may be CR LF
// or LF alone.
#include <limits.h>
#include <qel/sys.h>

#include "core/guard.h"
#include "io/file_end.h"
#include "io/memory_file.h"

namespace {

bool can_position(const FILE* stream) {
  if (stream->in_error()) return fail(ERT_STREAMERR, false);
  return !stream->is_device() || fail(ERT_NOSEEK, false);
}

// Gives the new position, or -1.
long move_handle(FILE* stream, long offset, int origin) {
  unsigned position;
  HostError error = _SysSetFilePtr(stream->handle, offset, origin, &position);
  return error ? fail_host(error, -1) : position;
}

long _tell_handle(FILE* stream) {
  bool appending = stream->is_writing() && stream->mode & kModeAppend;
  unsigned long position = move_handle(stream, 0, appending ? SEEK_END : SEEK_CUR);
  if (long(position) < 0) return -1;
  if (stream->is_writing())
    position += size_in_file(stream);
  else
    position -= read_ahead(stream) + stream->pushback_count;
  return long(position) < 0 ? fail(ERT_BADPOS, -1) : position;
}

// The size of the file, or -1. A file that goes on past the largest position is larger than any target of a
// move from the start or from here; only its end is out of reach, and the host has left the handle alone.
long long file_size(FILE* stream, int origin) {
  unsigned size;
  HostError error = _SysSetFilePtr(stream->handle, 0, SEEK_END, &size);
  if (error == HOST_ERROR_FILE_TOO_LARGE && origin != SEEK_END) return LLONG_MAX;
  return error ? fail_host(error, -1LL) : size;
}

// The buffer is empty. Beyond the end, a binary stream grows its file or, if it cannot write, stays there.
bool _fseek_core(FILE* stream, int origin, long long offset) {
  if (origin == SEEK_CUR && offset == 0) return true;
  long current = origin == SEEK_CUR ? move_handle(stream, 0, SEEK_CUR) : 0;
  long long size = current < 0 ? -1 : file_size(stream, origin);
  if (size < 0) return false;

  long long target = offset + (origin == SEEK_END ? size : current);
  if (target < 0 || target > (stream->text ? size : LONG_MAX)) return fail(ERT_SEEKRANGE, false);
  if (target < size) return move_handle(stream, target, SEEK_SET) >= 0;
  HostError error = stream->writable() ? append_zeros(stream->handle, target - size) : HOST_OK;
  return !error || fail_host(error, false);
}

// The flush before a move that does not start from the present position, which need not give input back.
bool leave_position(FILE* stream) {
  if (stream->is_writing() && !write_waiting(stream)) return false;
  discard_input(stream);
  stream->last_op = StreamOperation::kFlushed;
  return true;
}

bool seek_handle(FILE* stream, int origin, long long offset) {
  bool emptied = origin == SEEK_CUR ? _flush_stream(stream) == 0 : leave_position(stream);
  return emptied && _fseek_core(stream, origin, offset);
}

bool set_handle_position(FILE* stream, long position) {
  if (position < 0) return _flush_stream(stream) == 0 && fail(ERT_BADPOS, false);
  return leave_position(stream) && move_handle(stream, position, SEEK_SET) >= 0;
}

// These two give the result of a positioning function.

int positioned(FILE* stream) {
  discard_input(stream);
  stream->state = 0;
  stream->flags2 &= ~kLineEndCut;
  stream->last_op = StreamOperation::kPositioned;
  return 0;
}

int not_positioned(FILE* stream) {
  stream->set_error();
  return 1;
}

}  // namespace

extern "C" long ftell(FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, -1);
  ScopedLock lock(stream->lock, "ftell");
  if (!lock || !can_position(stream)) return -1;
  return stream->is_memory() ? _tellMem(stream) : _tell_handle(stream);
}

extern "C" int fseek(FILE* stream, long offset, int origin) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, 1);
  if (origin < SEEK_SET || origin > SEEK_END || (origin == SEEK_SET && offset < 0))
    return fail(ERT_SEEKRANGE, 1);
  ScopedLock lock(stream->lock, "fseek");
  if (!lock || !can_position(stream)) return 1;

  long long distance = offset;
  if (origin == SEEK_CUR) distance -= stream->pushback_count;
  if (stream->text && origin != SEEK_SET && distance != 0) return fail(ERT_SEEKRANGE, 1);
  if (stream->is_memory()) return _SeekMem(stream, origin, distance) ? positioned(stream) : 1;
  return seek_handle(stream, origin, distance) ? positioned(stream) : not_positioned(stream);
}

extern "C" int fgetpos(FILE* stream, fpos_t* position) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, 1);
  ScopedLock lock(stream->lock, "fgetpos");
  if (!lock || !can_position(stream)) return 1;
  if (stream->is_memory()) return !_fgetposMem(stream, position);
  position->__place = _tell_handle(stream);
  return position->__place < 0;
}

extern "C" int fsetpos(FILE* stream, const fpos_t* position) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, 1);
  ScopedLock lock(stream->lock, "fsetpos");
  if (!lock || !can_position(stream)) return 1;
  bool moved =
      stream->is_memory() ? _fsetposMem(stream, position) : set_handle_position(stream, position->__place);
  return moved ? positioned(stream) : not_positioned(stream);
}

extern "C" void rewind(FILE* stream) {
  Guard guard;
  if (!stream) {
    errno = ERT_NULLSTREAM;
    return;
  }
  ScopedLock lock(stream->lock, "rewind");
  if (!lock) return;
  if (stream->is_device()) {
    errno = ERT_NOSEEK;
  } else if (stream->is_memory()) {
    if (_rewindMem(stream)) positioned(stream);
  } else {
    leave_position(stream);  // also when in error: output that was accepted before is still good
    move_handle(stream, 0, SEEK_SET) == 0 ? positioned(stream) : not_positioned(stream);
  }
}
