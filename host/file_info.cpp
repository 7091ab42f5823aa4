#include "file_info.h"

#include <limits.h>

#include "clock.h"

static HostFileTime pack_time(time_t time) {
  constexpr int kFirstYear = 1980 - 1900;
  tm local;
  if (!to_local_time(time, local) || local.tm_year < kFirstYear) return {1 << 5 | 1, 0};
  return {uint16_t((local.tm_year - kFirstYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
          uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2)};
}

HostError describe_file(const struct stat& status, HostFileInfo& info) {
  constexpr unsigned kBlockSize = 512;
  if (status.st_size > INT_MAX) return HOST_ERROR_FILE_TOO_LARGE;
  bool directory = S_ISDIR(status.st_mode);
  info.created = pack_time(status.st_ctime);
  info.accessed = pack_time(status.st_atime);
  info.written = pack_time(status.st_mtime);
  info.size = directory ? 0 : status.st_size;
  info.allocated = status.st_blocks * kBlockSize;
  info.attributes = (directory ? HOST_ATTR_DIRECTORY : 0) | (is_read_only(status) ? HOST_ATTR_READ_ONLY : 0);
  return HOST_OK;
}

HostError HostQueryFileInfo(HostHandle handle, unsigned level, HostFileInfo* info, unsigned size) {
  if (level != HOST_INFO_STANDARD) return HOST_ERROR_BAD_PARAMETER;
  if (size < sizeof *info) return HOST_ERROR_BUFFER_OVERFLOW;
  SystemScope scope;
  struct stat status;
  return fstat(handle, &status) ? last_error() : describe_file(status, *info);
}
