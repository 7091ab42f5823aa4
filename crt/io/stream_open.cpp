// Opening streams: by name, over a handle, anew, and for a temporary file.
#include <qel/sys.h>
#include <string.h>

#include "core/guard.h"
#include "io/file_end.h"
#include "io/handle_table.h"
#include "io/memory_file.h"
#include "io/open_options.h"
#include "io/stream_list.h"
#include "io/temp_name.h"

int _ddused = 1, _MemoryFileUsed = 1;

namespace {

// A closed record that is not in the list yet.
FILE* new_record() {
  auto* stream = static_cast<FILE*>(calloc(1, sizeof(FILE)));
  if (!stream) return fail(ERT_NOMEM, nullptr);
  mark_closed(stream);
  if (_SemCreate(&stream->lock, 1) == _SEM_OK) return stream;
  free(stream);
  return nullptr;
}

// Gives a new stream, which `open` has opened, or null. The caller holds the stream-list lock.
template <class Open>
FILE* new_stream(Open open) {
  FILE* stream = new_record();
  if (!stream) return nullptr;
  if (!open(stream)) {
    _release_stream(stream);
    return nullptr;
  }
  link_stream(stream);
  return stream;
}

// Makes a record with an empty buffer as good as new, and moves the names into it.
void _alloc_stream(FILE* stream, _DDOptions& options, const _StreamMode& mode) {
  stream->state = stream->open_pos = 0;
  stream->last_op = StreamOperation::kNone;
  stream->orientation = kUnoriented;
  stream->dbcs_ranges[0] = 0;
  stream->text = mode.text;
  stream->mode = mode.access;
  stream->flags &= kStaticStream;
  if (options.write_through) stream->flags |= kWriteThrough;
  if (mode.variable_records) stream->flags |= kVariableRecords;
  stream->flags2 = mode.defaults & options.defaults;
  swap(stream->dd_name, options.dd_name);
  swap(stream->file_name, options.file_name);
}

bool give_buffer(FILE* stream, const _DDOptions& options, const _StreamMode& mode) {
  return _alloc_buffer(stream, _IOFBF,
                       mode.defaults & kDefaultBlockSize ? options.block_size : mode.block_size) == 0;
}

// ---- By name ----

HostError position_for_append(FILE* stream) {
  if (stream->is_device() || !(stream->mode & kModeAppend)) return HOST_OK;
  return _SysSetFilePtr(stream->handle, 0, SEEK_END, &stream->open_pos);
}

unsigned open_action(const FILE* stream) {
  if (stream->mode & kModeRead) return HOST_OPEN_IF_EXISTS;
  // Whatever has turned up under a temporary name is somebody else's.
  if (stream->flags & kTemporaryStream) return HOST_CREATE_IF_NEW | HOST_FAIL_IF_EXISTS;
  return HOST_CREATE_IF_NEW | (stream->mode & kModeWrite ? HOST_REPLACE_IF_EXISTS : HOST_OPEN_IF_EXISTS);
}

unsigned open_access(const FILE* stream) {
  if (stream->mode == kModeRead) return HOST_ACCESS_READ;
  return stream->mode == kModeWrite ? HOST_ACCESS_WRITE : HOST_ACCESS_READ_WRITE;
}

// Replaces the name with a copy of `text`, which may be the name itself. Without room the name stays: a
// temporary file that fails to reopen is removed by it.
bool copy_name(FILE* stream, char*& name, const char* text) {
  size_t size = strlen(text) + 1;
  void* copy = allocate_for(stream, size);
  if (!copy) return fail(ERT_NOMEM, false);
  memcpy(copy, text, size);
  free(name);
  name = static_cast<char*>(copy);
  return true;
}

// The options make the names in the caller's default heap; a standard stream's go where its buffer lies. One
// that finds no room there is dropped, since that heap may be gone by the time the record lets it go.
bool keep_name(FILE* stream, char*& name) {
  if (!name || copy_name(stream, name, name)) return true;
  free(name);
  name = nullptr;
  return false;
}

bool keep_names(FILE* stream) {
  if (!(stream->flags & kStaticStream)) return true;
  bool kept = keep_name(stream, stream->dd_name);
  return keep_name(stream, stream->file_name) && kept;
}

// So that the name still holds after a change of directory.
bool qualify_name(FILE* stream) {
  char path[_MAX_PATH];
  if (HostError error = _SysGetFullPathname(stream->file_name, path, sizeof path))
    return fail_host(error, false);
  return copy_name(stream, stream->file_name, path);
}

bool _OpenByte(FILE* stream, unsigned share, unsigned inherit_flags) {
  static constexpr ErrorMapping kErrors[] = {{HOST_ERROR_SHARING, ERT_INUSE},
                                             {HOST_ERROR_OPEN_FAILED, ERT_NOTFOUND}};
  if (!qualify_name(stream)) return false;
  unsigned mode = open_access(stream) | share, taken;
  if (stream->flags & kWriteThrough) mode |= HOST_WRITE_THROUGH;
  if (stream->mode & kModeAppend) mode |= HOST_APPEND;
  if (stream->flags & kTemporaryStream) mode |= HOST_OWNER_ONLY;  // it may lie in a shared directory
  HostError error =
      _SysOpenFile(open_action(stream), mode, inherit_flags, stream->file_name, &stream->handle, &taken);
  if (error) return fail_host(error, kErrors, false);
  if (taken == HOST_FILE_EXISTED) stream->flags &= ~kTemporaryStream;

  reset_handle(stream->handle, 0);
  _init_std_stream(stream);
  bool cut = false;
  if (stream->text && !stream->is_device() && stream->mode & (kModeAppend | kModeUpdate))
    error = cut_final_ctrl_z(stream->handle, cut);
  if (cut) stream->flags2 |= kCtrlZCut;
  if (!error) error = position_for_append(stream);
  if (!error) return true;
  _SysCloseFile(stream->handle);
  return fail_host(error, kErrors, false);
}

bool open_file(FILE* stream, const _DDOptions& options, const _StreamMode& mode, unsigned inherit_flags) {
  {
    ScopedLock names(anchor.file_name_lock, "_OpenStream");
    if (!names) return false;
    _MemFile* file = _FindMemFile(stream->file_name);
    if (options.memory || mode.kind == StreamKind::kMemory || (file && mode.kind == StreamKind::kUnspecified))
      return _OpenMemory(stream, &file) == 0;
  }
  // The buffer comes first, so that no file is replaced for a stream that cannot be had.
  return give_buffer(stream, options, mode) && _OpenByte(stream, options.share, inherit_flags);
}

// Opens a closed record, or leaves it closed. The empty name is that of a temporary memory file.
bool _OpenStream(const char* name, const _StreamMode& mode, bool temporary, FILE* stream,
                 unsigned inherit_flags) {
  _DDOptions options;
  if (!*name && !(options.file_name = strdup(name))) return fail(ERT_NOMEM, false);
  // A name that begins with a comma has no file name before it, which its resolution leaves to us to say.
  if (*name && _parse_ddname(name, &options, true)) return *name == ',' ? fail(ERT_BADNAME, false) : false;
  _alloc_stream(stream, options, mode);
  if (temporary) stream->flags |= kTemporaryStream;
  if (keep_names(stream) && open_file(stream, options, mode, inherit_flags)) return true;
  mark_closed(stream);
  return false;
}

FILE* open_new(const char* name, const _StreamMode& mode, bool temporary) {
  return new_stream(
      [&](FILE* stream) { return _OpenStream(name, mode, temporary, stream, HOST_NO_INHERIT); });
}

// ---- Over a handle ----

bool _Verify_Handle(int handle, unsigned mode) {
  unsigned state;
  if (_SysQueryFHState(handle, &state)) return false;
  unsigned access = state & HOST_ACCESS_MASK;
  if (mode == kModeRead) return access != HOST_ACCESS_WRITE;
  if (!(mode & kModeAppend) && _test_handle_flags(handle, HF_APPEND)) return false;
  return mode & kModeUpdate ? access == HOST_ACCESS_READ_WRITE : access != HOST_ACCESS_READ;
}

bool _fdopen_core(int handle, const _StreamMode& mode, FILE* stream) {
  _DDOptions options;
  _alloc_stream(stream, options, mode);
  if (!give_buffer(stream, options, mode)) return false;
  stream->handle = handle;
  if (_test_handle_flags(handle, HF_CTRLZ_CUT)) stream->flags2 |= kCtrlZCut;
  _init_std_stream(stream);
  if (HostError error = position_for_append(stream)) {
    mark_closed(stream);
    return fail_host(error, false);
  }
  if (stream->readable()) stream->held = exchange_held_byte(handle, kNothingHeld);
  return true;
}

// ---- Anew. The caller holds the stream-list lock and the stream's. ----

// For a standard stream that still has the handle that the process started with.
bool change_mode(FILE* stream, const _StreamMode& mode) {
  if (mode.kind == StreamKind::kMemory || mode.access != stream->mode) return fail(ERT_BADMODE, false);
  if (stream->is_buffered() && stream->is_writing() && _flush_stream(stream)) return false;
  // What has been read ahead is the new mode's to read.
  if (stream->is_reading() && !give_back_input(stream)) return false;
  _DDOptions options;
  if (!give_buffer(stream, options, mode)) return false;
  discard_input(stream);
  _alloc_stream(stream, options, mode);
  _init_std_stream(stream);
  return true;
}

// Gives a duplicate of `handle` under `number`, or -1 when that number is not free. While the stream had no
// handle another thread may have been given the number, and duplicating onto it would take that thread's
// file away. A duplicate takes the lowest free number, so those below `number` are held until it comes up or
// is passed.
int duplicate_onto_free(int handle, int number) {
  HostHandle *held = nullptr, copy = HOST_NEW_HANDLE;
  size_t count = 0, room = 0;
  while (_SysDupHandle(handle, &copy) == HOST_OK && copy < number) {
    if (count == room) {
      auto* more = static_cast<HostHandle*>(realloc(held, (room = 2 * room + 8) * sizeof *held));
      if (!more) break;
      held = more;
    }
    held[count++] = copy;
    copy = HOST_NEW_HANDLE;
  }
  bool moved = copy == number;
  if (copy >= 0 && !moved) _SysCloseFile(copy);
  while (count) _SysCloseFile(held[--count]);
  free(held);
  return moved ? copy : -1;
}

// Keeps the handle that it has if that fails. A duplicate is inherited, so the setting is made again.
void renumber_handle(FILE* stream, int number, unsigned inherit_flags) {
  if (stream->handle == number || duplicate_onto_free(stream->handle, number) < 0) return;
  if (inherit_flags) HostSetHandleState(number, inherit_flags);
  reset_handle(number, _get_handle_flags(stream->handle));
  reset_handle(stream->handle, 0);
  _SysCloseFile(stream->handle);
  stream->handle = number;
}

bool reopen(const char* name, const _StreamMode& mode, bool temporary, FILE* stream) {
  int old_handle = stream->handle;
  unsigned state = HOST_NO_INHERIT;
  bool keeps_handle = !stream->is_memory() && mode.kind == StreamKind::kHandle &&
                      _SysQueryFHState(old_handle, &state) == HOST_OK;
  unsigned inherit_flags = state & HOST_NO_INHERIT;
  close_file(stream, Closing::kRegardless);
  if (!_OpenStream(name, mode, temporary, stream, inherit_flags)) return false;
  if (keeps_handle && !stream->is_memory()) renumber_handle(stream, old_handle, inherit_flags);
  return true;
}

bool reopen_as(const char* name, _StreamMode mode, FILE* stream) {
  if (mode.kind == StreamKind::kUnspecified) mode.kind = stream->kind;
  if (*name) {
    // A temporary file on disk is kept. One in memory could never be found again.
    if (!stream->is_memory()) stream->flags &= ~kTemporaryStream;
    return reopen(name, mode, false, stream);
  }
  name = stream->dd_name ?: stream->file_name;
  if (!name && stream->flags & kStaticStream) return change_mode(stream, mode);
  if (!name || !*name) return fail(ERT_BADNAME, false);
  if (mode.kind != stream->kind) return fail(ERT_BADMODE, false);
  if (!(stream->flags & kTemporaryStream)) return reopen(name, mode, false, stream);
  // The temporary file is the one to be opened again: it is written out and kept for that, and goes when the
  // stream that has it is done with it.
  stream->flags &= ~kTemporaryStream;
  if (!reopen(name, mode, false, stream)) {
    _SysForceDelete(stream->file_name);
    return false;
  }
  stream->flags |= kTemporaryStream;
  return true;
}

}  // namespace

extern "C" FILE* fopen(const char* name, const char* mode_text) {
  Guard guard;
  if (!name || !*name) return fail(ERT_BADNAME, nullptr);
  if (!mode_text) return fail(ERT_BADMODE, nullptr);
  _StreamMode mode;
  if (_parse_fopen_mode(mode_text, &mode)) return nullptr;
  ScopedLock list(anchor.stream_list_lock, "fopen");
  return list ? open_new(name, mode, false) : nullptr;
}

extern "C" FILE* _fdopen(int handle, const char* mode_text) {
  Guard guard;
  if (!mode_text) return fail(ERT_BADMODE, nullptr);
  _StreamMode mode;
  if (_parse_fopen_mode(mode_text, &mode)) return nullptr;
  if (mode.kind == StreamKind::kMemory) return fail(ERT_BADMODE, nullptr);
  if (!_Verify_Handle(handle, mode.access)) return fail(ERT_BADHANDLE, nullptr);
  ScopedLock list(anchor.stream_list_lock, "_fdopen");
  return list ? new_stream([&](FILE* stream) { return _fdopen_core(handle, mode, stream); }) : nullptr;
}

extern "C" FILE* freopen(const char* name, const char* mode_text, FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, nullptr);
  if (!name) return fail(ERT_BADNAME, nullptr);
  if (!mode_text) return fail(ERT_BADMODE, nullptr);
  ScopedLock list(anchor.stream_list_lock, "freopen");
  _StreamMode mode;
  if (!list || !is_listed(stream) || _parse_fopen_mode(mode_text, &mode)) return nullptr;
  {
    ScopedLock lock(stream->lock, "freopen");
    if (lock && reopen_as(name, mode, stream)) return stream;
  }
  if (stream->is_closed()) _release_stream(stream);
  return nullptr;
}

extern "C" FILE* tmpfile() {
  Guard guard;
  ScopedLock list(anchor.stream_list_lock, "tmpfile");
  if (!list) return nullptr;
  bool in_memory = anchor.flags & kTempFilesInMemory;
  _StreamMode mode = {.text = false,
                      .kind = in_memory ? StreamKind::kMemory : StreamKind::kHandle,
                      .access = kModeWrite | kModeUpdate};
  if (in_memory) return open_new("", mode, true);

  char name[_MAX_PATH];
  size_t directory_length = _tmp_dir(name);
  for (int attempt = 0; attempt < TMP_MAX; ++attempt) {
    name[directory_length] = '\0';
    if (_NewName(name, ".CTF")) return nullptr;
    FILE* stream = open_new(name, mode, true);
    // The host has one error for a file that should exist and does not, and for the reverse.
    if (stream || errno != ERT_NOTFOUND) return stream;
  }
  return fail(ERT_NONAMES, nullptr);
}

extern "C" int _fileno(FILE* stream) {
  Guard guard;
  if (!stream) return fail(ERT_NULLSTREAM, -1);
  ScopedLock lock(stream->lock, "fileno");
  if (!lock) return -1;
  if (stream->is_memory()) return fail(ERT_MEMSTREAM, -1);
  if (stream->handle == kNoHandle) return fail(ERT_BADHANDLE, -1);
  // Whether the handle can seek is the handle's own; the rest follows the stream.
  _set_handle_flags(stream->handle, (stream->mode & kModeAppend ? HF_APPEND : 0) |
                                        (stream->text ? HF_TEXT : 0) |
                                        (stream->flags2 & kCtrlZCut ? HF_CTRLZ_CUT : 0) |
                                        (stream->is_device() ? HF_NOSEEK : 0));
  return stream->handle;
}
