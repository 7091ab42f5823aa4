// Handles, which are Linux descriptors.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include "file_info.h"
#include "path.h"
#include "sharing.h"
#include "terminal.h"

namespace {

constexpr unsigned kIfExists = HOST_OPEN_IF_EXISTS | HOST_REPLACE_IF_EXISTS;

static_assert(HOST_ACCESS_READ == O_RDONLY && HOST_ACCESS_WRITE == O_WRONLY &&
              HOST_ACCESS_READ_WRITE == O_RDWR);
static_assert(HOST_FROM_START == SEEK_SET && HOST_FROM_CURRENT == SEEK_CUR && HOST_FROM_END == SEEK_END);

// Gives a descriptor or a negated error number. Opening a pipe or a terminal can block. `tried` tells that
// opening the file as it is has just found nothing.
long open_or_create(const char* path, int flags, unsigned action, mode_t permissions, bool& created,
                    bool tried) {
  created = false;
  if (action & kIfExists && !tried) {
    long result = system_call(SYS_open, path, flags);
    if (result != -ENOENT || !(action & HOST_CREATE_IF_NEW)) return result;
  }
  long result = system_call(SYS_open, path, flags | O_CREAT | O_EXCL, permissions);
  created = result >= 0;
  // Somebody else was quicker, or the name is a link to a file that does not exist yet.
  if (result == -EEXIST && action & kIfExists)
    return system_call(SYS_open, path, flags | O_CREAT, permissions);
  return result;
}

// Opening a pipe waits for its other end and wakes it, and opening a device may act on it. A handle that only
// shows that the file may be used touches neither.
bool is_pipe_or_device(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

HostError open_for_test(const char* path, unsigned mode, HostHandle* handle, unsigned* action_taken) {
  unsigned access = mode & HOST_ACCESS_MASK;
  int wanted = access == HOST_ACCESS_READ ? R_OK : access == HOST_ACCESS_WRITE ? W_OK : R_OK | W_OK;
  if (faccessat(AT_FDCWD, path, wanted, AT_EACCESS)) return last_error();
  long descriptor = system_call(SYS_open, path, O_PATH | O_CLOEXEC);
  if (descriptor < 0) return host_result(descriptor);
  *handle = descriptor;
  *action_taken = HOST_FILE_EXISTED;
  return HOST_OK;
}

// Nothing is cut off before the sharing mode has been granted.
HostError prepare(int descriptor, unsigned taken, unsigned size, unsigned attributes, unsigned mode) {
  struct stat status;
  if (fstat(descriptor, &status)) return last_error();
  if (S_ISDIR(status.st_mode)) return HOST_ERROR_ACCESS_DENIED;
  if (!S_ISREG(status.st_mode)) return HOST_OK;
  bool writes = (mode & HOST_ACCESS_MASK) != HOST_ACCESS_READ;
  if (writes && taken != HOST_FILE_CREATED && is_read_only(status)) return HOST_ERROR_ACCESS_DENIED;
  if (!claim_sharing(descriptor, status.st_ino, mode)) return HOST_ERROR_SHARING;
  if (taken == HOST_FILE_REPLACED) {
    if (ftruncate(descriptor, 0)) return writes ? last_error() : HOST_ERROR_ACCESS_DENIED;
    if (attributes & HOST_ATTR_READ_ONLY) fchmod(descriptor, status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  }
  return taken != HOST_FILE_EXISTED && size && ftruncate(descriptor, size) ? last_error() : HOST_OK;
}

// A descriptor that Linux refuses although it is open lacks the access.
HostError access_error(HostHandle handle, int linux_error) {
  if (linux_error == EBADF && system_call(SYS_fcntl64, handle, F_GETFD) >= 0) return HOST_ERROR_ACCESS_DENIED;
  return host_error(linux_error);
}

// Handles always block, even when inherited in non-blocking mode. A read also stores each result of the
// kernel through `read_result` as soon as it has one.
long transfer(long call, short readiness, HostHandle handle, const void* data, unsigned size,
              unsigned* read_result = nullptr) {
  for (;;) {
    if (size > INT_MAX) size = INT_MAX;
    long result = read_result ? raw_read(call, handle, const_cast<void*>(data), size, read_result)
                              : system_call(call, handle, data, size);
    if (result != -EINTR && result != -EAGAIN) return result;
    pollfd waiting = {handle, readiness, 0};
    system_call(SYS_poll, &waiting, 1, -1);
  }
}

}  // namespace

HostError HostOpen(const char* name, HostHandle* handle, unsigned* action_taken, unsigned size,
                   unsigned attributes, unsigned action, unsigned mode) {
  unsigned deny = mode & HOST_DENY_MASK;
  if ((mode & HOST_ACCESS_MASK) > HOST_ACCESS_READ_WRITE || deny == 0 || deny > HOST_DENY_NONE ||
      !(action & (kIfExists | HOST_CREATE_IF_NEW)))
    return HOST_ERROR_BAD_PARAMETER;
  LinuxPath path;
  // A file that opens as its name is spelled needs no other spelling, and most files that are opened exist:
  // the case is matched only when the name finds nothing.
  bool as_spelled = action & kIfExists && !(mode & HOST_TEST_ONLY);
  if (HostError error = as_spelled ? path.translate(name) : path.resolve(name)) return error;
  if (mode & HOST_TEST_ONLY)
    if (SystemScope scope; is_pipe_or_device(path.text))
      return open_for_test(path.text, mode, handle, action_taken);

  int flags = (mode & HOST_ACCESS_MASK) | O_LARGEFILE | O_NOCTTY | (mode & HOST_NO_INHERIT ? O_CLOEXEC : 0) |
              (mode & HOST_WRITE_THROUGH ? O_DSYNC : 0) | (mode & HOST_APPEND ? O_APPEND : 0);
  mode_t permissions = attributes & HOST_ATTR_READ_ONLY ? 0444 : 0666;
  if (mode & HOST_OWNER_ONLY) permissions &= S_IRWXU;
  bool created = false;
  long descriptor = as_spelled ? system_call(SYS_open, path.text, flags) : -ENOENT;
  if (descriptor == -ENOENT) {
    bool tried = as_spelled && !path.respell();
    if (!tried || action & HOST_CREATE_IF_NEW)
      descriptor = open_or_create(path.text, flags, action, permissions, created, tried);
  }
  if (descriptor == -ENOENT && path.not_found() == HOST_ERROR_PATH_NOT_FOUND)
    return HOST_ERROR_PATH_NOT_FOUND;
  if (descriptor == -ENOENT || descriptor == -EEXIST) return HOST_ERROR_OPEN_FAILED;
  if (descriptor < 0) return host_result(descriptor);

  SystemScope scope;
  unsigned taken = created                           ? HOST_FILE_CREATED
                   : action & HOST_REPLACE_IF_EXISTS ? HOST_FILE_REPLACED
                                                     : HOST_FILE_EXISTED;
  if (HostError error = prepare(descriptor, taken, size, attributes, mode)) {
    close(descriptor);
    return error;
  }
  *handle = descriptor;
  *action_taken = taken;
  return HOST_OK;
}

HostError HostClose(HostHandle handle) {
  if (is_private(handle)) return HOST_ERROR_BAD_HANDLE;
  long result = system_call(SYS_close, handle);
  return host_result(result == -EINTR ? 0 : result);  // the descriptor is gone all the same
}

HostError HostRead(HostHandle handle, void* buffer, unsigned size, unsigned* count) {
  release_terminal_for(handle);
  long result = transfer(SYS_read, POLLIN, handle, buffer, size, count);
  *count = result < 0 ? 0 : result;
  return result < 0 ? access_error(handle, -result) : HOST_OK;
}

HostError HostWrite(HostHandle handle, const void* data, unsigned size, unsigned* count) {
  *count = 0;
  long result;
  do {
    result = transfer(SYS_write, POLLOUT, handle, static_cast<const char*>(data) + *count, size - *count);
  } while (result > 0 && (*count += result) < size);
  HostError error = result < 0 ? access_error(handle, -result) : HOST_OK;
  return error == HOST_ERROR_DISK_FULL ? HOST_OK : error;
}

HostError HostSetFilePtr(HostHandle handle, long offset, unsigned origin, unsigned* position) {
  if (origin > HOST_FROM_END) return HOST_ERROR_BAD_PARAMETER;
  SystemScope scope;
  // A move that fails leaves the handle where it was. Linux moves it all the same when the new position is
  // beyond what a position holds, which from the end of a file above 2 GiB happens even for a move back.
  off_t before = origin == HOST_FROM_END ? lseek(handle, 0, SEEK_CUR) : -1;
  off_t result = lseek(handle, offset, origin);
  if (result < 0) return errno == EINVAL ? HOST_ERROR_NEGATIVE_SEEK : last_error();
  if (result > INT_MAX) {
    if (origin == HOST_FROM_CURRENT) before = result - offset;
    if (before >= 0) lseek(handle, before, SEEK_SET);
    return HOST_ERROR_FILE_TOO_LARGE;
  }
  // Some devices accept any request and stay at 0.
  unsigned type;
  if (result == 0 && HostQueryHandleType(handle, &type) == HOST_OK && type != HOST_TYPE_FILE)
    return HOST_ERROR_SEEK_ON_DEVICE;
  *position = result;
  return HOST_OK;
}

HostError HostSetFileSize(HostHandle handle, unsigned size) {
  if (size > INT_MAX) return HOST_ERROR_BAD_PARAMETER;
  long result = system_call(SYS_ftruncate, handle, size);
  return result == -EINVAL ? HOST_ERROR_ACCESS_DENIED : host_result(result);
}

HostError HostDupHandle(HostHandle handle, HostHandle* target) {
  if (is_private(handle)) return HOST_ERROR_BAD_HANDLE;
  if (*target != HOST_NEW_HANDLE && is_private(*target)) return HOST_ERROR_BAD_TARGET_HANDLE;
  long result =
      *target == HOST_NEW_HANDLE ? system_call(SYS_dup, handle) : system_call(SYS_dup2, handle, *target);
  if (result == -EBADF && system_call(SYS_fcntl64, handle, F_GETFD) >= 0) return HOST_ERROR_BAD_TARGET_HANDLE;
  if (result >= 0) *target = result;
  return host_result(result);
}

// Asked of the kernel directly: start-up asks for each standard handle, and the system library's fstat
// lies on pages that a process would otherwise fault in at every start.
HostError HostQueryHandleType(HostHandle handle, unsigned* type) {
  struct statx status;
  long result = system_call(SYS_statx, handle, "", AT_EMPTY_PATH, STATX_TYPE, &status);
  if (result == -ENOSYS) {  // a kernel older than statx
    SystemScope scope;
    struct stat old;
    if (fstat(handle, &old)) return last_error();
    status.stx_mode = old.st_mode;
  } else if (result) {
    return host_result(result);
  }
  bool pipe = S_ISFIFO(status.stx_mode) || S_ISSOCK(status.stx_mode);
  *type = pipe ? HOST_TYPE_PIPE : S_ISCHR(status.stx_mode) ? HOST_TYPE_DEVICE : HOST_TYPE_FILE;
  return HOST_OK;
}

HostError HostQueryHandleState(HostHandle handle, unsigned* mode) {
  long flags = system_call(SYS_fcntl64, handle, F_GETFL);
  if (flags < 0) return host_result(flags);
  *mode = (flags & O_ACCMODE) | (flags & O_DSYNC ? HOST_WRITE_THROUGH : 0) |
          (system_call(SYS_fcntl64, handle, F_GETFD) & FD_CLOEXEC ? HOST_NO_INHERIT : 0);
  if (unsigned type; !HostQueryHandleType(handle, &type) && type != HOST_TYPE_FILE) *mode |= HOST_DENY_NONE;
  return HOST_OK;
}

HostError HostSetHandleState(HostHandle handle, unsigned mode) {
  return host_result(system_call(SYS_fcntl64, handle, F_SETFD, mode & HOST_NO_INHERIT ? FD_CLOEXEC : 0));
}

HostError HostFlushHandle(HostHandle handle) {
  long result = system_call(SYS_fdatasync, handle);
  return host_result(result == -EINVAL ? 0 : result);  // pipes and terminals hold nothing back
}

HostError HostAdjustMaxHandles(int more, unsigned* limit) {
  SystemScope scope;
  rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files)) return last_error();
  files.rlim_cur += more;
  if (files.rlim_cur > files.rlim_max) files.rlim_cur = files.rlim_max;
  *limit = files.rlim_cur;
  return setrlimit(RLIMIT_NOFILE, &files) ? last_error() : HOST_OK;
}
