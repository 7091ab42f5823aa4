#include "io/file_end.h"

#include <qel/sys.h>

#include "io/text_mode.h"

HostError append_zeros(HostHandle handle, size_t count) {
  char zeros[4096] = {};
  for (unsigned written = 0, position; count; count -= written) {
    if (HostError error = _SysWriteFile(handle, zeros, min(count, sizeof zeros), &written)) {
      _SysSetFilePtr(handle, -written, HOST_FROM_CURRENT, &position);
      return error;
    }
  }
  return HOST_OK;
}

HostError cut_final_ctrl_z(HostHandle handle, bool& cut) {
  cut = false;
  unsigned position, count;
  HostError error = _SysSetFilePtr(handle, -1, HOST_FROM_END, &position);
  if (error) return error == HOST_ERROR_NEGATIVE_SEEK ? HOST_OK : error;  // an empty file
  char last;
  error = _SysReadFile(handle, &last, 1, &count);
  if (!error && count && last == kCtrlZ) {
    error = _SysSetFileSize(handle, position);
    cut = !error;
  }
  HostError returning = _SysSetFilePtr(handle, 0, HOST_FROM_START, &position);
  return error ?: returning;
}
