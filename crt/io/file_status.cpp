// A file's status and permissions.
#include <ctype.h>
#include <direct.h>
#include <io.h>
#include <string.h>
#include <sys/stat.h>

#include "core/anchor.h"
#include "core/guard.h"
#include "core/lock.h"
#include "io/sys_path.h"
#include "time/convert.h"

namespace {

double __filetime_to_time(HostFileTime stamp) {
  tm local = {.tm_sec = (stamp.time & 31) * 2,
              .tm_min = stamp.time >> 5 & 63,
              .tm_hour = stamp.time >> 11,
              .tm_mday = stamp.date & 31,
              .tm_mon = (stamp.date >> 5 & 15) - 1,
              .tm_year = (stamp.date >> 9) + 80,
              .tm_isdst = -1};
  return __mktime(&local);
}

void _stat_times(_StatInfo* status, const _HostFileInfo* info) {
  status->st_atime = __filetime_to_time(info->accessed);
  status->st_mtime = __filetime_to_time(info->written);
  status->st_ctime = __filetime_to_time(info->created);
}

void describe_file(const _HostFileInfo& info, _StatInfo* status) {
  *status = {};
  status->st_mode = S_IFREG | S_IREAD | (info.attributes & HOST_ATTR_READ_ONLY ? 0 : S_IWRITE);
  status->st_nlink = info.links;
  status->st_size = info.size;
  _stat_times(status, &info);
}

// What the handle's sharing mode leaves to others.
unsigned device_permissions(int handle) {
  unsigned mode;
  if (_SysQueryFHState(handle, &mode)) return 0;
  switch (mode & HOST_DENY_MASK) {
    case HOST_DENY_NONE: return S_IREAD | S_IWRITE;
    case HOST_DENY_READ: return S_IWRITE;
    case HOST_DENY_WRITE: return S_IREAD;
    default: return 0;
  }
}

bool names_a_program(const char* path) {
  constexpr size_t kLength = sizeof ".exe" - 1;
  size_t length = strlen(path);
  auto ends_in = [=](const char* extension) {
    return memicmp(path + length - kLength, extension, kLength) == 0;
  };
  return length > kLength && (ends_in(".com") || ends_in(".exe") || ends_in(".cmd"));
}

int narrow(int result, const _StatInfo& wide, struct stat* status) {
  if (result) return result;
  *status = {wide.st_dev,
             wide.st_ino,
             wide.st_mode,
             wide.st_nlink,
             wide.st_uid,
             wide.st_gid,
             wide.st_rdev,
             wide.st_size,
             to_time_t(wide.st_atime),
             to_time_t(wide.st_mtime),
             to_time_t(wide.st_ctime)};
  return 0;
}

bool is_permission(int bits) { return bits && !(bits & ~(S_IREAD | S_IWRITE)); }

}  // namespace

extern "C" int __stat(const char* path, _StatInfo* status) {
  _HostFileInfo info;
  if (_SysQueryPathInfo(path, &info)) return fail(ERT_NOENT, -1);
  describe_file(info, status);
  if (info.attributes & HOST_ATTR_DIRECTORY)
    status->st_mode = S_IFDIR | S_IREAD | S_IWRITE | S_IEXEC;
  else if (names_a_program(path))
    status->st_mode |= S_IEXEC;
  int letter = tolower(path[0]);
  bool has_drive = letter >= 'a' && letter <= 'z' && path[1] == ':';
  status->st_dev = status->st_rdev = has_drive ? letter - 'a' : _getdrive() - 1;
  return 0;
}

extern "C" int __fstat(int handle, _StatInfo* status) {
  unsigned type;
  if (_SysQueryHType(handle, &type) || type == HOST_TYPE_PIPE) return fail(ERT_BADHANDLE, -1);
  if (type == HOST_TYPE_DEVICE) {
    *status = {};
    status->st_mode = S_IFCHR | device_permissions(handle);
    return 0;
  }
  _HostFileInfo info;
  if (_fstat_info(handle, &info)) return fail(ERT_BADHANDLE, -1);
  describe_file(info, status);
  return 0;
}

extern "C" int _stat(const char* path, struct stat* status) {
  _StatInfo wide;
  return narrow(__stat(path, &wide), wide, status);
}

extern "C" int _fstat(int handle, struct stat* status) {
  _StatInfo wide;
  return narrow(__fstat(handle, &wide), wide, status);
}

extern "C" int _access(const char* path, int mode) {
  static constexpr ErrorMapping kErrors[] = {
      {HOST_ERROR_FILE_NOT_FOUND, ERT_NOENT}, {HOST_ERROR_PATH_NOT_FOUND, ERT_NOENT},
      {HOST_ERROR_OPEN_FAILED, ERT_NOENT},    {HOST_ERROR_BAD_NAME, ERT_NOENT},
      {HOST_ERROR_ACCESS_DENIED, ERT_ACCESS}, {HOST_ERROR_SHARING, ERT_ACCESS}};
  constexpr int kWrite = 2, kRead = 4;
  if (mode & ~(kRead | kWrite)) return fail(ERT_INVAL, -1);
  if (mode == 0) return _SysFileExist(path) ? fail(ERT_NOENT, -1) : 0;

  unsigned access = mode == kWrite  ? HOST_ACCESS_WRITE
                    : mode == kRead ? HOST_ACCESS_READ
                                    : HOST_ACCESS_READ_WRITE;
  HostHandle handle;
  unsigned taken;
  HostError error = _SysOpenFile(HOST_OPEN_IF_EXISTS, access | HOST_DENY_NONE | HOST_TEST_ONLY,
                                 HOST_NO_INHERIT, path, &handle, &taken);
  if (error) return fail_host(error, kErrors, -1);
  _SysCloseFile(handle);
  return 0;
}

extern "C" int _chmod(const char* path, int permissions) {
  static constexpr ErrorMapping kErrors[] = {{HOST_ERROR_FILE_NOT_FOUND, ERT_NOENT}};
  if (!is_permission(permissions)) return fail(ERT_INVAL, -1);
  unsigned attributes;
  if (HostError error = _SysGetPathAttr(path, &attributes)) return fail_host(error, kErrors, -1);
  attributes = permissions & S_IWRITE ? attributes & ~HOST_ATTR_READ_ONLY : attributes | HOST_ATTR_READ_ONLY;
  HostError error = _SysSetPathAttr(path, attributes);
  return error ? fail_host(error, -1) : 0;
}

extern "C" int _umask(int mask) {
  Guard guard;
  if (!is_permission(mask)) return fail(ERT_INVAL, -1);
  ScopedLock lock(anchor.handle_lock, "_umask");
  if (!lock) return -1;
  int previous = anchor.umask;
  anchor.umask = mask;
  return previous;
}
