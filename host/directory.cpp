// Making, moving and removing the entries of directories.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "drive.h"
#include "file_info.h"
#include "path.h"
#include "sharing.h"

namespace {

int rename_without_replacing(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // Not every file system can promise it.
  if (struct stat status; lstat(to, &status)) return rename(from, to);
  errno = EEXIST;
  return -1;
}

// The permission bits that the process's mask lets a new file have. Linux has no call that reads the mask
// without setting it, which a file that another thread made meanwhile would feel, so it is read where the
// kernel shows it; where the kernel does not, the bits that `made` was created with, which lack the execute
// bits, stand for it.
mode_t permitted_bits(const struct stat& made) {
  FILE* status = fopen("/proc/self/status", "re");
  unsigned mask = 0;
  bool known = false;
  for (char line[64]; !known && status && fgets(line, sizeof line, status);)
    known = sscanf(line, "Umask: %o", &mask) == 1;
  if (status) fclose(status);
  return (known ? ~mask : made.st_mode) & ACCESSPERMS;
}

HostError copy_bytes(HostHandle from, HostHandle to) {
  char buffer[16 * 1024];
  for (unsigned got, put;;) {
    if (HostError error = HostRead(from, buffer, sizeof buffer, &got)) return error;
    if (got == 0) return HOST_OK;
    if (HostError error = HostWrite(to, buffer, got, &put)) return error;
    if (put < got) return HOST_ERROR_DISK_FULL;
  }
}

// The source is open and denies writing, so a target that is the same file is refused before it is cut.
HostError copy_to(HostHandle from, const char* target, unsigned options) {
  struct stat status;
  if (fstat(from, &status)) return last_error();
  if (!S_ISREG(status.st_mode)) return HOST_ERROR_ACCESS_DENIED;
  unsigned if_exists = options & HOST_COPY_APPEND    ? HOST_OPEN_IF_EXISTS
                       : options & HOST_COPY_REPLACE ? HOST_REPLACE_IF_EXISTS
                                                     : HOST_FAIL_IF_EXISTS;
  HostHandle to;
  unsigned taken;
  HostError error = HostOpen(target, &to, &taken, 0, 0, HOST_CREATE_IF_NEW | if_exists,
                             HOST_ACCESS_WRITE | HOST_DENY_READ_WRITE | HOST_NO_INHERIT);
  if (error) return error == HOST_ERROR_OPEN_FAILED ? HOST_ERROR_ACCESS_DENIED : error;

  struct stat made;
  bool alike = taken != HOST_FILE_EXISTED && fstat(to, &made) == 0 && S_ISREG(made.st_mode);
  if (alike) fchmod(to, status.st_mode & permitted_bits(made));
  lseek(to, 0, SEEK_END);
  error = copy_bytes(from, to);
  const timespec times[] = {status.st_atim, status.st_mtim};
  if (alike) futimens(to, times);
  if (HostError closing = HostClose(to); !error) error = closing;
  if (error && taken == HOST_FILE_CREATED) HostForceDelete(target);
  return error;
}

}  // namespace

HostError HostDelete(const char* name) {
  SystemScope scope;
  LinuxPath path;
  if (HostError error = path.resolve(name)) return error;
  struct stat status;
  if (lstat(path.text, &status)) return path.failure();
  if (HostError error = S_ISREG(status.st_mode) ? test_unused(path.text) : HOST_OK) return error;
  if (is_read_only(status)) return HOST_ERROR_ACCESS_DENIED;
  return unlink(path.text) ? path.failure() : HOST_OK;
}

HostError HostForceDelete(const char* name) {
  SystemScope scope;
  LinuxPath path;
  if (HostError error = path.resolve(name)) return error;
  return unlink(path.text) ? path.failure() : HOST_OK;
}

HostError HostMove(const char* old_name, const char* new_name) {
  SystemScope scope;
  LinuxPath from, to;
  if (HostError error = from.resolve(old_name)) return error;
  if (HostError error = to.resolve(new_name, true)) return error;
  if (drive_of(old_name) != drive_of(new_name)) return HOST_ERROR_OTHER_DEVICE;
  struct stat status;
  if (lstat(from.text, &status)) return from.failure();
  if (HostError error = S_ISREG(status.st_mode) ? test_unused(from.text) : HOST_OK) return error;
  return rename_without_replacing(from.text, to.text) ? to.failure() : HOST_OK;
}

HostError HostCopy(const char* source, const char* target, unsigned options) {
  if (options & ~(HOST_COPY_REPLACE | HOST_COPY_APPEND)) return HOST_ERROR_BAD_PARAMETER;
  HostHandle from;
  unsigned taken;
  HostError error = HostOpen(source, &from, &taken, 0, 0, HOST_OPEN_IF_EXISTS,
                             HOST_ACCESS_READ | HOST_DENY_WRITE | HOST_NO_INHERIT);
  if (error) return error == HOST_ERROR_OPEN_FAILED ? HOST_ERROR_FILE_NOT_FOUND : error;
  SystemScope scope;
  error = copy_to(from, target, options);
  close(from);
  return error;
}

HostError HostCreateDir(const char* name) {
  SystemScope scope;
  LinuxPath path;
  if (HostError error = path.resolve(name)) return error;
  if (mkdir(path.text, ACCESSPERMS) == 0) return HOST_OK;
  return errno == ENOENT ? HOST_ERROR_PATH_NOT_FOUND : last_error();
}

HostError HostDeleteDir(const char* name) {
  SystemScope scope;
  LinuxPath path;
  if (HostError error = path.resolve(name)) return error;
  // A drive's root is the directory that the drive stands for, not an entry of it.
  if (FullName full; full.qualify(name) == HOST_OK && !*full.path) return HOST_ERROR_ACCESS_DENIED;
  // Without its current directory the process could qualify no relative name.
  struct stat doomed, current;
  if (lstat(path.text, &doomed) == 0 && stat(".", &current) == 0 && doomed.st_dev == current.st_dev &&
      doomed.st_ino == current.st_ino)
    return HOST_ERROR_ACCESS_DENIED;
  if (rmdir(path.text) == 0) return HOST_OK;
  return errno == ENOENT ? HOST_ERROR_PATH_NOT_FOUND : last_error();
}
