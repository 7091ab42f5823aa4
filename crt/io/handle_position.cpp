// The position of a handle and the size of its file.
#include <qel/sys.h>

#include "core/error.h"
#include "io/file_end.h"
#include "io/handle_table.h"

namespace {

constexpr ErrorMapping kQueryErrors[] = {{HOST_ERROR_BAD_HANDLE, ERT_BADHANDLE}};

HostError resize(int handle, unsigned size) {
  unsigned position, old_size, end;
  if (HostError error = _SysSetFilePtr(handle, 0, SEEK_CUR, &position) ?: _SysGetFileSize(handle, &old_size))
    return error;
  if (size <= old_size) return _SysSetFileSize(handle, size);
  HostError growing = _SysSetFilePtr(handle, 0, SEEK_END, &end) ?: append_zeros(handle, size - old_size);
  HostError returning = _SysSetFilePtr(handle, position, SEEK_SET, &position);
  return growing ?: returning;
}

}  // namespace

extern "C" long _lseek(int handle, long offset, int origin) {
  static constexpr ErrorMapping kErrors[] = {{HOST_ERROR_BAD_HANDLE, ERT_BADHANDLE},
                                             {HOST_ERROR_NEGATIVE_SEEK, ERT_INVAL}};
  if (origin < SEEK_SET || origin > SEEK_END) return fail(ERT_INVAL, -1);
  unsigned position;
  HostError error = _SysSetFilePtr(handle, offset, origin, &position);
  if (error == HOST_ERROR_SEEK_ON_DEVICE) _or_handle_flags(handle, HF_NOSEEK);
  return error ? fail_host(error, kErrors, -1) : position;
}

extern "C" long _tell(int handle) {
  unsigned position;
  HostError error = _SysSetFilePtr(handle, 0, SEEK_CUR, &position);
  return error ? fail_host(error, kQueryErrors, -1) : position;
}

extern "C" int __eof(int handle) {
  unsigned position, end;
  HostError error =
      _SysSetFilePtr(handle, 0, SEEK_CUR, &position) ?: _SysSetFilePtr(handle, 0, SEEK_END, &end);
  if (!error && position == end) return 1;
  if (!error) error = _SysSetFilePtr(handle, position, SEEK_SET, &position);
  return error ? fail_host(error, kQueryErrors, -1) : 0;
}

extern "C" long _filelength(int handle) {
  unsigned size;
  HostError error = _SysGetFileSize(handle, &size);
  return error ? fail_host(error, kQueryErrors, -1) : size;
}

extern "C" int _chsize(int handle, long size) {
  static constexpr ErrorMapping kErrors[] = {{HOST_ERROR_ACCESS_DENIED, ERT_BADHANDLE},
                                             {HOST_ERROR_BAD_HANDLE, ERT_BADHANDLE},
                                             {HOST_ERROR_LOCKED, ERT_ACCESS},
                                             {HOST_ERROR_DISK_FULL, ERT_NOSPACE}};
  if (size < 0) return fail(ERT_INVAL, -1);
  HostError error = resize(handle, size);
  return error ? fail_host(error, kErrors, -1) : 0;
}
