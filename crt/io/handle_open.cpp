// Opening, duplicating and closing handles, and their modes.
#include <fcntl.h>
#include <qel/sys.h>
#include <share.h>
#include <stdarg.h>
#include <sys/stat.h>

#include "core/anchor.h"
#include "core/error.h"
#include "io/file_end.h"
#include "io/handle_table.h"

namespace {

constexpr int kInvalid = -1;

unsigned open_action(int flags) {
  unsigned if_exists = flags & O_TRUNC ? HOST_REPLACE_IF_EXISTS : HOST_OPEN_IF_EXISTS;
  if (!(flags & O_CREAT)) return if_exists;
  return HOST_CREATE_IF_NEW | (flags & O_EXCL ? 0 : if_exists);
}

int open_access(int flags) {
  switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_RDWR: return HOST_ACCESS_READ_WRITE;
    // Appending text has to look at the last byte.
    case O_WRONLY:
      return flags & O_APPEND && !(flags & O_BINARY) ? HOST_ACCESS_READ_WRITE : HOST_ACCESS_WRITE;
    case O_RDONLY:
      return flags & O_TRUNC || (flags & O_CREAT && flags & O_EXCL) ? kInvalid : HOST_ACCESS_READ;
    default: return kInvalid;
  }
}

bool is_share_mode(int share) {
  return share == SH_DENYRW || share == SH_DENYWR || share == SH_DENYRD || share == SH_DENYNO;
}

int _open_core(const char* name, int flags, int share, int permissions) {
  static constexpr ErrorMapping kErrors[] = {{HOST_ERROR_FILE_NOT_FOUND, ERT_NOENT},
                                             {HOST_ERROR_PATH_NOT_FOUND, ERT_NOENT},
                                             {HOST_ERROR_BAD_NAME, ERT_NOENT},
                                             {HOST_ERROR_OPEN_FAILED, ERT_NOENT},
                                             {HOST_ERROR_TOO_MANY_HANDLES, ERT_NOHANDLES},
                                             {HOST_ERROR_ACCESS_DENIED, ERT_ACCESS},
                                             {HOST_ERROR_SHARING, ERT_ACCESS},
                                             {HOST_ERROR_SHARING_OVERFLOW, ERT_ACCESS},
                                             {HOST_ERROR_DEVICE_IN_USE, ERT_ACCESS},
                                             {HOST_ERROR_DISK_FULL, ERT_ACCESS}};

  int access = open_access(flags);
  if (access == kInvalid || !is_share_mode(share) || !(permissions & (S_IREAD | S_IWRITE)) ||
      (flags & O_TEXT && flags & O_BINARY))
    return fail(ERT_INVAL, -1);
  if (!name || !*name) return fail(ERT_NOENT, -1);

  unsigned action = open_action(flags), taken;
  unsigned attributes = (permissions & S_IWRITE & ~anchor.umask ? 0 : HOST_ATTR_READ_ONLY) |
                        (flags & O_NOINHERIT ? HOST_NO_INHERIT : 0);
  int handle;
  unsigned mode = access | share | (flags & O_APPEND ? HOST_APPEND : 0);
  HostError error = _SysOpenFile(action, mode, attributes, name, &handle, &taken);
  if (error == HOST_ERROR_OPEN_FAILED && action == HOST_CREATE_IF_NEW) return fail(ERT_EXISTS, -1);
  if (error) return fail_host(error, kErrors, -1);

  unsigned state = (flags & O_BINARY ? 0 : HF_TEXT) | (flags & O_APPEND ? HF_APPEND : 0);
  bool cut = false;
  if (unsigned type; _SysQueryHType(handle, &type) || type != HOST_TYPE_FILE)
    state |= HF_NOSEEK;
  else if (taken == HOST_FILE_EXISTED && state & HF_TEXT && flags & (O_RDWR | O_APPEND))
    cut_final_ctrl_z(handle, cut);  // the file is open even if this fails
  reset_handle(handle, state | (cut ? HF_CTRLZ_CUT : 0));
  return handle;
}

int _dup_core(int handle, int target) {
  static constexpr ErrorMapping kErrors[] = {{HOST_ERROR_TOO_MANY_HANDLES, ERT_NOHANDLES},
                                             {HOST_ERROR_BAD_HANDLE, ERT_BADHANDLE},
                                             {HOST_ERROR_BAD_TARGET_HANDLE, ERT_BADHANDLE}};
  if (HostError error = _SysDupHandle(handle, &target)) return fail_host(error, kErrors, -1);
  if (target != handle) reset_handle(target, _get_handle_flags(handle));
  return target;
}

// The argument is there only with O_CREAT.
int permissions_for(int flags, va_list arguments) {
  return flags & O_CREAT ? va_arg(arguments, int) : S_IWRITE;
}

}  // namespace

extern "C" int _open(const char* name, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  int permissions = permissions_for(flags, arguments);
  va_end(arguments);
  return _open_core(name, flags, SH_DENYWR, permissions);
}

extern "C" int _sopen(const char* name, int flags, int share, ...) {
  va_list arguments;
  va_start(arguments, share);
  int permissions = permissions_for(flags, arguments);
  va_end(arguments);
  return _open_core(name, flags, share, permissions);
}

extern "C" int _creat(const char* name, int permissions) {
  return _open_core(name, O_RDWR | O_CREAT | O_TRUNC | O_TEXT, SH_DENYWR, permissions);
}

// Cleared first: once the handle is closed, another thread may open a file under its number. Nor are they
// put back when the host fails, for its close fails only for a number that was not open, or leaves it
// closed all the same; by then the number may be another thread's.
extern "C" int _close(int handle) {
  reset_handle(handle, 0);
  return _SysCloseFile(handle) ? fail(ERT_BADHANDLE, -1) : 0;
}

extern "C" int _dup(int handle) { return _dup_core(handle, HOST_NEW_HANDLE); }

extern "C" int _dup2(int handle, int target) {
  if (target < 0) return fail(ERT_BADHANDLE, -1);
  return _dup_core(handle, target) < 0 ? -1 : 0;
}

extern "C" int _setmode(int handle, int mode) {
  if (mode != O_TEXT && mode != O_BINARY) return fail(ERT_INVAL, -1);
  unsigned type;
  if (_SysQueryHType(handle, &type)) return fail(ERT_BADHANDLE, -1);
  unsigned old = _get_handle_flags(handle);
  _set_handle_flags(handle, (old & (HF_APPEND | HF_CTRLZ_SEEN | HF_CTRLZ_CUT)) |
                                (mode == O_TEXT ? HF_TEXT : 0) | (type == HOST_TYPE_FILE ? 0 : HF_NOSEEK));
  return old & HF_TEXT ? O_TEXT : O_BINARY;
}

extern "C" int _isatty(int handle) {
  unsigned type;
  return !_SysQueryHType(handle, &type) && type == HOST_TYPE_DEVICE;
}
