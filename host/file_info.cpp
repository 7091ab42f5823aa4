#include "file_info.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>

#include "clock.h"
#include "drive.h"
#include "path.h"

namespace {

constexpr int kFirstYear = 1980 - 1900, kLastYear = kFirstYear + 127;

// A time outside the years that the stamp holds becomes the nearest one that it does.
HostFileTime pack_time(time_t time) {
  tm local;
  if (!to_local_time(time, local) || local.tm_year < kFirstYear) return {1 << 5 | 1, 0};
  if (local.tm_year > kLastYear) return {127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 59 / 2};
  return {uint16_t((local.tm_year - kFirstYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
          uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2)};
}

// Gives -1 for a time that the system's calls have no room for.
time_t unpack_time(HostFileTime stamp) {
  tm local = {.tm_sec = (stamp.time & 31) * 2,
              .tm_min = stamp.time >> 5 & 63,
              .tm_hour = stamp.time >> 11,
              .tm_mday = stamp.date & 31,
              .tm_mon = (stamp.date >> 5 & 15) - 1,
              .tm_year = (stamp.date >> 9) + kFirstYear};
  int64_t time = from_local_time(local);
  return time == time_t(time) ? time : -1;
}

// A stamp that is written back as it was read must not round the file's finer time.
timespec time_change(HostFileTime wanted, time_t present) {
  HostFileTime old = pack_time(present);
  bool stays = (!wanted.date && !wanted.time) || (wanted.date == old.date && wanted.time == old.time);
  return stays ? timespec{0, UTIME_OMIT} : timespec{unpack_time(wanted), 0};
}

template <class SetTimes, class SetMode>
HostError change_file(const struct stat& status, const HostFileInfo& info, SetTimes set_times,
                      SetMode set_mode) {
  timespec times[] = {time_change(info.accessed, status.st_atime),
                      time_change(info.written, status.st_mtime)};
  if (times[0].tv_sec < 0 || times[1].tv_sec < 0) return HOST_ERROR_BAD_PARAMETER;
  if (set_times(times)) return last_error();
  bool read_only = info.attributes & HOST_ATTR_READ_ONLY;
  if (read_only == is_read_only(status)) return HOST_OK;
  mode_t mode = read_only ? status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : status.st_mode | S_IWUSR;
  return set_mode(mode) ? last_error() : HOST_OK;
}

HostError check_level(unsigned level, unsigned size) {
  if (level != HOST_INFO_STANDARD) return HOST_ERROR_BAD_PARAMETER;
  return size < sizeof(HostFileInfo) ? HOST_ERROR_BUFFER_OVERFLOW : HOST_OK;
}

// The status of the file that a name means; false with errno set when there is none. A name that exists as
// spelled needs no other spelling, and most names that are asked about exist. A link that leads nowhere, or
// round in a loop, still takes up its name, which must not be handed out as free.
bool look_up(LinuxPath& path, struct stat& status) {
  if (stat(path.text, &status) == 0) return true;
  int error = errno;
  if (path.respell()) error = stat(path.text, &status) ? errno : 0;
  if (error == 0 || ((error == ENOENT || error == ELOOP) && lstat(path.text, &status) == 0)) return true;
  if (error != ENOENT && error != ELOOP) errno = error;
  return false;
}

}  // namespace

HostError describe_file(const struct stat& status, HostFileInfo& info) {
  constexpr unsigned kBlockSize = 512;
  bool directory = S_ISDIR(status.st_mode);
  info.created = pack_time(status.st_ctime);
  info.accessed = pack_time(status.st_atime);
  info.written = pack_time(status.st_mtime);
  info.size = directory ? 0 : status.st_size;
  info.allocated = status.st_blocks * kBlockSize;
  info.attributes = (directory ? HOST_ATTR_DIRECTORY : 0) | (is_read_only(status) ? HOST_ATTR_READ_ONLY : 0);
  return status.st_size > INT_MAX ? HOST_ERROR_FILE_TOO_LARGE : HOST_OK;
}

HostError HostQueryFileInfo(HostHandle handle, unsigned level, HostFileInfo* info, unsigned size) {
  if (HostError error = check_level(level, size)) return error;
  SystemScope scope;
  struct stat status;
  return fstat(handle, &status) ? last_error() : describe_file(status, *info);
}

HostError HostSetFileInfo(HostHandle handle, unsigned level, const HostFileInfo* info, unsigned size) {
  if (HostError error = check_level(level, size)) return error;
  SystemScope scope;
  struct stat status;
  if (fstat(handle, &status)) return last_error();
  return change_file(
      status, *info, [=](const timespec* times) { return futimens(handle, times); },
      [=](mode_t mode) { return fchmod(handle, mode); });
}

HostError HostQueryPathInfo(const char* name, unsigned level, void* buffer, unsigned size) {
  SystemScope scope;
  if (level == HOST_INFO_FULL_NAME) {
    FullName full;
    if (HostError error = full.qualify(name)) return error;
    return full.spell(static_cast<char*>(buffer), size);
  }
  if (HostError error = check_level(level, size)) return error;
  LinuxPath path;
  if (HostError error = path.translate(name)) return error;
  struct stat status;
  return look_up(path, status) ? describe_file(status, *static_cast<HostFileInfo*>(buffer)) : path.failure();
}

HostError HostSetPathInfo(const char* name, unsigned level, const HostFileInfo* info, unsigned size) {
  if (HostError error = check_level(level, size)) return error;
  SystemScope scope;
  LinuxPath path;
  if (HostError error = path.resolve(name)) return error;
  struct stat status;
  if (stat(path.text, &status)) return path.failure();
  return change_file(
      status, *info, [&](const timespec* times) { return utimensat(AT_FDCWD, path.text, times, 0); },
      [&](mode_t mode) { return chmod(path.text, mode); });
}
