// The stream record, and what the library does with a stream whose StreamLock it holds.
//
// A buffer holds input or output, never both. Input is the bytes from `cursor` to `input_end` just as the
// file holds them, so that its length is its size in the file, whatever the line ends; a text stream
// translates them as it delivers them. `avail` counts the bytes from `cursor` on that need no translation: in
// a binary stream all of them, in a text stream those before the next CR, or none until a reader looks again.
// Output is the bytes from `buf_base` to `cursor`, translated on their way out.
#pragma once

#include <stdio.h>

#include "core/anchor.h"
#include "core/lock.h"

struct _MemBlock;

enum StreamState : unsigned { kAtEnd = 0x01, kInError = 0x02 };
enum class StreamOperation : uint8_t { kNone, kRead, kWrite, kPositioned, kFlushed };
enum Orientation : int8_t { kByteOriented = -1, kUnoriented = 0, kWideOriented = 1 };
enum class StreamKind : uint8_t { kHandle = 0, kMemory = 1, kUnspecified = 3 };

// The letters of the mode string. A standard stream that has been closed has none.
enum StreamAccess : unsigned { kModeRead = 0x01, kModeWrite = 0x02, kModeAppend = 0x04, kModeUpdate = 0x08 };

enum StreamFlags : uint8_t {
  kTemporaryStream = 0x01,
  kUserBuffer = 0x02,
  kWriteThrough = 0x04,
  kLibraryStream = 0x08,  // the library keeps a pointer to it, so _fcloseall must leave it
  kVariableRecords = 0x10,
  kStaticStream = 0x20,
  kDeviceStream = 0x80,  // or a pipe
};

enum StreamFlags2 : uint8_t {
  kDefaultRecordLength = 0x02,
  kDefaultBlockSize = 0x04,
  kDefaultRecordFormat = 0x08,
  kRecordDefaults = kDefaultRecordLength | kDefaultBlockSize | kDefaultRecordFormat,
  kDataEnded = 0x10,
  kCtrlZCut = 0x20,    // opening removed the file's final Ctrl-Z, so any other is data
  kLineEndCut = 0x40,  // a short write sent a line end's CR without its LF, and the handle stands after it
};

constexpr int kNoHandle = -1, kNothingHeld = -1;

struct _CrtStream {
  char* cursor;
  unsigned state;
  unsigned buf_size;
  unsigned pushback_count;
  char pushback[2];
  StreamOperation last_op;
  Orientation orientation;
  char* buf_base;
  unsigned avail;    // 0 while bytes are pushed back, a CR is next or the stream is in error: see byte_ready
  unsigned reserve;  // what `avail` is to be once the pushed-back bytes have been read
  _CrtSem lock;
  union {
    int handle;
    _MemFile* memory_file;
  };
  FILE *older, *newer;
  char *dd_name, *file_name;
  bool text;
  StreamKind kind;
  int16_t held;  // a byte read ahead of the translation, untranslated; it follows the buffer's input
  unsigned mode;
  unsigned char dbcs_ranges[kLeadByteTableSize];
  int buffering;
  uint8_t flags, flags2;
  unsigned open_pos;
  _MemBlock* mem_block;
  unsigned mem_offset;
  char* input_end;

  bool at_end() const { return state & kAtEnd; }
  bool in_error() const { return state & kInError; }
  bool is_memory() const { return kind == StreamKind::kMemory; }
  bool is_device() const { return flags & kDeviceStream; }
  bool is_buffered() const { return buffering != _IONBF; }
  bool is_closed() const { return mode == 0; }
  bool is_reading() const { return last_op == StreamOperation::kRead; }
  bool is_writing() const { return last_op == StreamOperation::kWrite; }
  bool readable() const { return mode & (kModeRead | kModeUpdate); }
  bool writable() const { return mode & (kModeWrite | kModeAppend | kModeUpdate); }

  size_t buffered_input() const { return input_end - cursor; }
  size_t waiting() const { return cursor - buf_base; }
  size_t room() const { return buf_size - waiting(); }

  // A stream keeps the orientation that it is given first. These need no lock.
  void orient_bytes() {
    if (!orientation) orientation = kByteOriented;
  }
  void orient_wide();
  void copy_lead_bytes();

  // Sets the error indicator, which leaves no byte ready (see byte_ready).
  void set_error() {
    state |= kInError;
    avail = 0;
  }
  // As fail and fail_host, and they set the error indicator.
  template <class T>
  T refuse(int error, T result) {
    set_error();
    return fail(error, result);
  }
  template <class T>
  T host_failure(HostError error, T result) {
    set_error();
    return fail_host(error, result);
  }
};

// Owns the lock of a memory stream's memory file for a scope, after the stream's own lock; does nothing for
// any other stream, and nothing when given null.
class FileLock {
 public:
  [[gnu::always_inline]] explicit FileLock(FILE* stream) {
    if (!stream || !stream->is_memory()) [[likely]]
      return;
    lock_ = take(stream);
    held_ = lock_;
  }
  [[gnu::always_inline]] ~FileLock() {
    if (lock_) release_slot(*lock_);
  }

  explicit operator bool() const { return held_; }

 private:
  static _CrtSem* take(FILE* stream);

  _CrtSem* lock_ = nullptr;
  bool held_ = true;
};

// Owns what a transfer needs for a scope: the stream's lock and then its memory file's, if it has one.
class StreamLock {
 public:
  [[gnu::always_inline]] StreamLock(FILE* stream, const char* name, int line = __builtin_LINE())
      : own_(stream->lock, name, line), file_(own_ ? stream : nullptr) {}

  explicit operator bool() const { return own_ && file_; }

 private:
  ScopedLock own_;
  FileLock file_;
};

// ---- Input ----

// Whether the stream may be read now. A refusal sets errno and the error indicator.
inline bool begin_reading(FILE* stream) {
  if (stream->in_error()) return fail(ERT_STREAMERR, false);
  if (stream->is_writing()) return stream->refuse(ERT_WRITETHENREAD, false);
  return stream->readable() || stream->refuse(ERT_NOTREAD, false);
}

// A byte or EOF, after begin_reading.
int _fgetc_core(FILE* stream);

// Whether the buffer has a byte that may be taken as it is, without the checks that a read makes otherwise. A
// stream that has one has been read, and so has its orientation; and it has a buffer, so it is no memory
// stream and needs only its own lock.
inline bool byte_ready(const FILE* stream) { return stream->avail; }
inline int take_ready_byte(FILE* stream) {
  --stream->avail;
  return *stream->cursor++;
}

// A byte or EOF. Like all that follows, it makes its own checks.
inline int _getc_for_scan(FILE* stream) {
  if (byte_ready(stream)) [[likely]]
    return take_ready_byte(stream);
  return begin_reading(stream) ? _fgetc_core(stream) : EOF;
}

// Each gives the character or EOF.
int _ungetc_core(int byte, FILE* stream);
int _fgetmbc(FILE* stream);
int _unget_mbchar(int wide, FILE* stream);

// ---- Output ----

// Gives `size`, or -1 unless all of it was accepted.
int _write_fmt_stream(const void* data, FILE* stream, size_t size);
// Gives the character or EOF.
int _fputwc_core(int wide, FILE* stream);

// Whether the stream may be written now. A refusal sets errno, and leaves the error indicator to the caller.
bool may_write(FILE* stream);
// The same, with the error indicator.
bool begin_writing(FILE* stream);
// The byte or EOF, after begin_writing.
int _putbyte_stream(char byte, FILE* stream);

// ---- The buffer. The stream's own lock is enough. ----

// These leave the buffer empty even when they fail.
bool write_waiting(FILE* stream);
bool give_back_input(FILE* stream);
void discard_input(FILE* stream);

// The body of fflush: 0 or 1.
int _flush_stream(FILE* stream);

// How far the handle is ahead of the reader, bytes pushed back apart.
size_t read_ahead(const FILE* stream);
// The room that the output waiting in the buffer will take in the file.
size_t size_in_file(const FILE* stream);

// What a standard stream holds lives as long as its record, that is as the process, so it comes from the
// run-time heap: the caller's default heap may be one of the program's own, which it destroys when it likes.
// Another stream's comes from malloc. Null when there is no room.
void* allocate_for(const FILE* stream, size_t size);

// Replaces the buffer with the one given, or else one of its own. 1 for no memory, and nothing changes.
int _alloc_buffer(FILE* stream, int buffering, size_t size, char* buffer = nullptr);
// Leaves the stream unbuffered.
void free_buffer(FILE* stream);
