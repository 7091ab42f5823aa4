#include <sys/utime.h>

#include "core/error.h"
#include "io/sys_handle.h"
#include "locale/current.h"
#include "time/calendar.h"
#include "time/convert.h"

namespace {

// False for a time that a stamp has no room for.
bool pack_time(double time, HostFileTime& stamp) {
  constexpr unsigned kFirstYear = 1980 - kTmBaseYear, kYears = 128;
  tm local;
  if (!__time_to_tm(time, &local, current_locale.tod) || local.tm_year - kFirstYear >= kYears) return false;
  stamp.date = (local.tm_year - kFirstYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday;
  stamp.time = local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2;
  return true;
}

HostError set_times(HostHandle handle, const __utimbuf& times) {
  HostFileInfo info;
  // The sizes of a file above 2 GiB do not fit the record, but its times are there.
  HostError error = HostQueryFileInfo(handle, HOST_INFO_STANDARD, &info, sizeof info);
  if (error && error != HOST_ERROR_FILE_TOO_LARGE) return error;
  if (!pack_time(times.actime, info.accessed) || !pack_time(times.modtime, info.written))
    return HOST_ERROR_BAD_PARAMETER;
  return HostSetFileInfo(handle, HOST_INFO_STANDARD, &info, sizeof info);
}

HostError __utime_core(const char* path, const __utimbuf& times) {
  // A child that another thread starts meanwhile must not take the handle along: the file would stay locked
  // against every other opener for as long as the child lives.
  constexpr unsigned kMode = HOST_ACCESS_WRITE | HOST_DENY_READ_WRITE | HOST_FAIL_ON_ERROR | HOST_NO_INHERIT;
  HostHandle handle;
  unsigned action;
  HostError error =
      with_spare_handle([&] { return HostOpen(path, &handle, &action, 0, 0, HOST_OPEN_IF_EXISTS, kMode); });
  if (error) return error == HOST_ERROR_OPEN_FAILED ? HOST_ERROR_FILE_NOT_FOUND : error;
  error = set_times(handle, times);
  HostClose(handle);
  return error;
}

}  // namespace

extern "C" int __utime(const char* path, const __utimbuf* times) {
  double now = times ? 0 : __time(nullptr);
  HostError error = __utime_core(path, times ? *times : __utimbuf{now, now});
  if (!error) return 0;
  if (error == HOST_ERROR_TOO_MANY_HANDLES) return fail(ERT_NOHANDLES, -1);
  if (error == HOST_ERROR_FILE_NOT_FOUND) return fail(ERT_NOENT, -1);
  _doserrno = error;
  return fail(ERT_ACCESS, -1);
}

extern "C" int _utime(const char* path, const utimbuf* times) {
  if (!times) return __utime(path, nullptr);
  __utimbuf wide = {double(times->actime), double(times->modtime)};
  return __utime(path, &wide);
}
