// _read and _write.
#include <limits.h>
#include <qel/runtime.h>
#include <qel/sys.h>
#include <string.h>

#include "core/error.h"
#include "io/handle_table.h"
#include "io/text_mode.h"

namespace {

constexpr ErrorMapping kReadErrors[] = {{HOST_ERROR_ACCESS_DENIED, ERT_BADHANDLE},
                                        {HOST_ERROR_BAD_HANDLE, ERT_BADHANDLE},
                                        {HOST_ERROR_LOCKED, ERT_BADHANDLE}};
constexpr ErrorMapping kWriteErrors[] = {{HOST_ERROR_ACCESS_DENIED, ERT_BADHANDLE},
                                         {HOST_ERROR_BAD_HANDLE, ERT_BADHANDLE},
                                         {HOST_ERROR_LOCKED, ERT_BADHANDLE},
                                         {HOST_ERROR_DISK_FULL, ERT_NOSPACE}};

int read_raw(int handle, char* buffer, unsigned size) {
  if (int held = size ? exchange_held_byte(handle, -1) : -1; held >= 0) {
    *buffer = held;
    return 1;
  }
  unsigned count;
  HostError error = _SysReadFile(handle, buffer, size, &count);
  return error ? fail_host(error, kReadErrors, -1) : count;
}

// Makes a byte that was read ahead the next to be read.
bool unread(int handle, char byte) {
  if (!_test_handle_flags(handle, HF_NOSEEK)) {
    int saved = errno;
    if (_lseek(handle, -1, SEEK_CUR) >= 0) return true;
    if (!_test_handle_flags(handle, HF_NOSEEK)) return false;
    errno = saved;
  }
  exchange_held_byte(handle, byte);
  return true;
}

// Gives how many of the `count` bytes come before the Ctrl-Z that ends the text, or -1. In a file only the
// very last byte can be that; from a device it is the first Ctrl-Z.
int end_at_ctrl_z(int handle, const char* text, int count, bool buffer_full) {
  unsigned flags = _get_handle_flags(handle);
  if (flags & HF_NOSEEK) {
    auto* end = static_cast<const char*>(memchr(text, kCtrlZ, count));
    if (end) _or_handle_flags(handle, HF_CTRLZ_SEEN);
    return end ? end - text : count;
  }
  if (text[count - 1] != kCtrlZ || flags & HF_CTRLZ_CUT) return count;
  char next;
  if (int more = buffer_full ? read_raw(handle, &next, 1) : 0)
    return more > 0 && unread(handle, next) ? count : -1;
  _or_handle_flags(handle, HF_EOF_HIDDEN);
  return count - 1;
}

int read_text(int handle, char* text, unsigned size) {
  if (_test_handle_flags(handle, HF_CTRLZ_SEEN)) return 0;
  int received = read_raw(handle, text, size);
  int count = received > 0 ? end_at_ctrl_z(handle, text, received, unsigned(received) == size) : received;
  if (count <= 0) return count;
  bool ended = count < received;

  count = collapse_line_ends(text, count);
  if (text[count - 1] != '\r' || ended) return count;
  char next;
  int more = read_raw(handle, &next, 1);
  if (more <= 0) return more < 0 ? -1 : count;
  if (next != '\n') return unread(handle, next) ? count : -1;
  text[count - 1] = '\n';
  return count;
}

// Leaves `data` and `owes_lf` at what is still to be written.
HostError write_text(int handle, const char*& data, const char* end, bool& owes_lf) {
  char block[4096];
  while (data != end) {
    const char* start = data;
    bool owed = owes_lf;
    unsigned written = 0;
    if (HostError error = _SysWriteFile(
            handle, block, expand_line_ends(data, end, block, sizeof block, owes_lf), &written)) {
      data = start;
      owes_lf = owed;
      expand_line_ends(data, end, block, written, owes_lf);
      return error;
    }
  }
  return HOST_OK;
}

}  // namespace

extern "C" int _read(int handle, void* buffer, unsigned size) {
  return (_test_handle_flags(handle, HF_TEXT) ? read_text : read_raw)(handle, static_cast<char*>(buffer),
                                                                      size);
}

extern "C" int __write_resumable(int handle, const void* data, unsigned size, unsigned* taken,
                                 char* cr_written) {
  *taken = 0;
  unsigned flags = _get_handle_flags(handle), position;
  if (flags & HF_APPEND && !(flags & HF_NOSEEK)) {
    HostError error = _SysSetFilePtr(handle, 0, SEEK_END, &position);
    if (error == HOST_ERROR_SEEK_ON_DEVICE)
      _or_handle_flags(handle, HF_NOSEEK);
    else if (error)
      return fail_host(error, kWriteErrors, -1);
  }
  size = min(size, UINT_MAX - 1);  // so that success is never -1
  HostError error;
  if (flags & HF_TEXT) {
    const char *start = static_cast<const char*>(data), *next = start;
    bool owes_lf = *cr_written;
    error = write_text(handle, next, start + size, owes_lf);
    *taken = next - start;
    *cr_written = owes_lf;
  } else {
    error = _SysWriteFile(handle, data, size, taken);
  }
  return error ? fail_host(error, kWriteErrors, -1) : size;
}

extern "C" int _write(int handle, const void* data, unsigned size) {
  unsigned taken;
  char cr_written = 0;
  return __write_resumable(handle, data, size, &taken, &cr_written);
}
