// The buffer over a handle. errno changes only where a failed call of the handle layer sets it.
#include <fcntl.h>
#include <fstream.h>
#include <qel/runtime.h>
#include <qel/sys.h>
#include <share.h>
#include <string.h>
#include <sys/stat.h>

namespace {

constexpr int kNoHandle = -1, kInvalid = -1;
constexpr long kUnknown = -1;
// How much room for putting back is left before the data read.
constexpr int kPutBackRoom = 4, kSmallPutBackRoom = 1;

static_assert(filebuf::openprot == (S_IREAD | S_IWRITE));

int mode_of_handle(int handle) {
  unsigned state;
  if (_SysQueryFHState(handle, &state)) return 0;
  int mode = _get_handle_flags(handle) & HF_APPEND ? ios::app : 0;
  switch (state & HOST_ACCESS_MASK) {
    case HOST_ACCESS_READ: return mode | ios::in;
    case HOST_ACCESS_WRITE: return mode | ios::out;
    case HOST_ACCESS_READ_WRITE: return mode | ios::in | ios::out;
    default: return mode;
  }
}

int open_flags(int mode) {
  int flags = (mode & ios::binary ? O_BINARY : O_TEXT) | (mode & ios::app ? O_APPEND : 0);
  if (!(mode & ios::out)) return mode & ios::in ? flags | O_RDONLY : kInvalid;
  if (mode & ios::mustexist && mode & ios::exclusive) return kInvalid;

  if (!(mode & ios::mustexist)) flags |= O_CREAT;
  if (mode & ios::exclusive) flags |= O_EXCL;
  if (mode & ios::in) return flags | O_RDWR | (mode & ios::trunc ? O_TRUNC : 0);
  return flags | O_WRONLY | (mode & (ios::ate | ios::app) ? 0 : O_TRUNC);
}

// Where the last `count` characters of text before `position` start. Only the file can tell which of their
// line ends were two bytes, so it is read again, backwards.
long text_position_before(int handle, long position, int count) {
  char block[1024];
  bool after_lf = false;
  while (position > 0) {
    unsigned size = min<long>(position, sizeof block), received;
    if (_lseek(handle, position - size, SEEK_SET) < 0 || _SysReadFile(handle, block, size, &received) ||
        received != size)
      return kUnknown;
    for (; size > 0; --size, --position) {
      char byte = block[size - 1];
      if (!(after_lf && byte == '\r') && count-- == 0) return position;
      after_lf = byte == '\n';
    }
  }
  return count == 0 ? 0 : kUnknown;
}

// Moves the handle back over input that was read ahead and gives where it is left, or kUnknown. `position` is
// where the handle stands, when the caller knows it.
long unread(int handle, const char* input, int count, long position = kUnknown) {
  unsigned flags = _get_handle_flags(handle);
  if (!(flags & HF_TEXT)) return _lseek(handle, -count, SEEK_CUR);

  int ctrl_z = flags & HF_EOF_HIDDEN && __eof(handle) ? 1 : 0;
  if (!memchr(input, '\n', count)) return _lseek(handle, -count - ctrl_z, SEEK_CUR);
  position = position == kUnknown ? _lseek(handle, -ctrl_z, SEEK_CUR) : position - ctrl_z;
  if (position >= 0) position = text_position_before(handle, position, count);
  return position >= 0 ? _lseek(handle, position, SEEK_SET) : kUnknown;
}

}  // namespace

const int filebuf::openprot;

int _is_fd_open(int handle) {
  unsigned type;
  return _SysQueryHType(handle, &type) == HOST_OK;
}

filebuf::filebuf() : read_start(), single_char() { __adopt(kNoHandle, 0); }

filebuf::filebuf(int fd) : filebuf() {
  __adopt(fd, mode_of_handle(fd));
  is_open_ = 1;
}

filebuf::filebuf(int fd, char* area, int size) : filebuf(fd) { streambuf::setbuf(area, size); }
filebuf::~filebuf() { close(); }

void filebuf::__adopt(int fd, int mode) {
  handle = fd;
  open_mode = mode;
  is_open_ = fd != kNoHandle;
  __drop_areas();
}

void filebuf::__drop_areas() {
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  cached_pos = kUnknown;
  cr_written = 0;
}

// Only in a binary file that is not appended to does a count tell how far the handle moved.
void filebuf::__count_transfer(int count) {
  bool exact = count >= 0 && !unbuffered() && (open_mode & (ios::binary | ios::app)) == ios::binary;
  cached_pos = exact && cached_pos != kUnknown ? cached_pos + count : kUnknown;
}

int filebuf::last_op() { return pptr() ? ios::out : gptr() ? ios::in : 0; }

filebuf* filebuf::open(const char* name, int mode, int permissions) {
  if (mode & ios::app) mode |= ios::out;
  int flags = open_flags(mode);
  if (is_open_ || flags == kInvalid) return nullptr;
  int fd = _sopen(name, flags, SH_DENYNO, permissions == S_IREAD ? S_IREAD : openprot);
  if (fd < 0) return nullptr;
  if (mode & (ios::ate | ios::app)) _lseek(fd, 0, SEEK_END);
  __adopt(fd, mode);
  return this;
}

filebuf* filebuf::attach(int fd) {
  if (is_open_ || !_is_fd_open(fd)) return nullptr;
  __adopt(fd, mode_of_handle(fd));
  return this;
}

int filebuf::detach() {
  if (!is_open_) return kNoHandle;
  if (last_op() == ios::out) overflow(EOF);
  int fd = handle;
  __adopt(kNoHandle, 0);
  return fd;
}

filebuf* filebuf::close() {
  if (!is_open_) return nullptr;
  bool written = last_op() != ios::out || overflow(EOF) != EOF;
  // A handle whose mode could not be learnt is not ours to close.
  bool closed = open_mode == 0 || _close(handle) == 0;
  __adopt(kNoHandle, 0);
  return written && closed ? this : nullptr;
}

streambuf* filebuf::setbuf(char* area, int size) {
  if (is_open_ && base()) return nullptr;
  setb(nullptr, nullptr);
  streambuf::setbuf(area, size);
  return this;
}

// After a failure exactly what did not reach the file is left waiting. The end of the process flushes the
// buffer from another thread, so it must not stop this one between a write and the record of what it took.
bool filebuf::__write_waiting() {
  int count = pptr() ? pptr() - base() : 0;
  if (count == 0) return true;
  unsigned taken;
  HostEnterMustComplete();
  bool complete = __write_resumable(handle, base(), count, &taken, &cr_written) >= 0;
  __count_transfer(complete ? count : -1);
  memmove(base(), base() + taken, count - taken);
  setp(base(), ebuf());
  pbump(count - taken);
  HostExitMustComplete();
  return complete;
}

int filebuf::overflow(int c) {
  if (!is_open_ || allocate() == EOF) return EOF;
  if (last_op() == ios::in && sync() == EOF) return EOF;
  if (!__write_waiting()) return EOF;
  setp(base(), ebuf());
  setg(nullptr, nullptr, nullptr);

  char byte = c;
  if (c == EOF) return uint8_t(byte);
  if (!unbuffered()) return sputc(c);
  cached_pos = kUnknown;
  unsigned taken;
  return __write_resumable(handle, &byte, 1, &taken, &cr_written) < 0 ? EOF : uint8_t(byte);
}

int filebuf::underflow() {
  if (in_avail()) return sgetc();
  if (!is_open_ || allocate() == EOF) return EOF;
  if (last_op() == ios::out && sync() == EOF) return EOF;
  setp(nullptr, nullptr);

  // An area of one byte has no room behind the one for putting back.
  bool single = unbuffered() || blen() <= kSmallPutBackRoom;
  read_start =
      single ? &single_char : base() + (blen() > 2 * kPutBackRoom ? kPutBackRoom : kSmallPutBackRoom);
  int count = _read(handle, read_start, single ? 1 : ebuf() - read_start);
  __count_transfer(count);
  if (count <= 0) {
    setg(nullptr, nullptr, nullptr);
    return EOF;
  }
  setg(single ? read_start : base(), read_start, read_start + count);
  return sgetc();
}

int filebuf::sync() {
  bool done = true;
  long position = kUnknown;
  if (last_op() == ios::out) {
    done = overflow(EOF) != EOF;
  } else if (last_op() == ios::in) {
    // A device or a pipe cannot take back what was read ahead: it loses it, as under the C library, and the
    // output that follows still goes out.
    if (!(_get_handle_flags(handle) & HF_NOSEEK))
      done = (position = unread(handle, gptr(), in_avail(), cached_pos)) >= 0;
  }
  __drop_areas();
  // Input that was given back leaves the handle at a place that is known.
  cached_pos = position;
  return done ? 0 : EOF;
}

streampos filebuf::seekoff(streamoff offset, ios::seek_dir origin, int) {
  if (cached_pos == kUnknown) cached_pos = _lseek(handle, 0, SEEK_CUR);
  if (cached_pos == kUnknown) return EOF;

  if (!unbuffered() && open_mode & ios::binary && (origin == ios::beg || origin == ios::cur)) {
    long long current = cached_pos + out_waiting() - in_avail();
    long long target = origin == ios::beg ? offset : current + offset;
    // Appended output lands at the end, wherever the handle stood: only the file can tell where that is.
    if (last_op() == ios::out && target == current && !(open_mode & ios::app)) return target;
    if (last_op() == ios::in && target >= cached_pos - (egptr() - read_start) && target < cached_pos) {
      gbump(target - current);
      return target;
    }
  }
  if (sync() == EOF) return EOF;
  // Where input was given back is the position asked for: the handle need not be asked again.
  if (origin == ios::cur && offset == 0 && cached_pos != kUnknown) return cached_pos;
  return cached_pos = _lseek(handle, offset, origin);
}
