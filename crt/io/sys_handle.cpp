// Wrappers of the host's handle services.
#include "io/sys_handle.h"

#include <qel/sys.h>

extern "C" HostError _SysOpenFile(unsigned action, unsigned mode, unsigned attributes, const char* name,
                                  HostHandle* handle, unsigned* action_taken) {
  // The attributes argument carries two things: the bits inside the mask go to the host as file
  // attributes, and the others join the open mode.
  mode |= (attributes & ~HOST_ATTR_MASK) | HOST_FAIL_ON_ERROR;
  return with_spare_handle(
      [=] { return HostOpen(name, handle, action_taken, 0, attributes & HOST_ATTR_MASK, action, mode); });
}

extern "C" HostError _SysCloseFile(HostHandle handle) { return HostClose(handle); }

extern "C" HostError _SysReadFile(HostHandle handle, void* buffer, unsigned size, unsigned* count) {
  return HostRead(handle, buffer, size, count);
}

extern "C" HostError _SysWriteFile(HostHandle handle, const void* data, unsigned size, unsigned* count) {
  HostError error = HostWrite(handle, data, size, count);
  // A short write that the host calls a success becomes an error here. Callers such as write_raw
  // can therefore take no error to mean that all bytes went out, and still find the true number in
  // the count.
  return !error && *count < size ? HOST_ERROR_DISK_FULL : error;
}

extern "C" HostError _SysSetFilePtr(HostHandle handle, long offset, unsigned origin, unsigned* position) {
  return HostSetFilePtr(handle, offset, origin, position);
}

extern "C" HostError _SysSetFileSize(HostHandle handle, unsigned size) {
  return HostSetFileSize(handle, size);
}

extern "C" HostError _SysGetFileSize(HostHandle handle, unsigned* size) {
  HostFileInfo info;
  HostError error = HostQueryFileInfo(handle, HOST_INFO_STANDARD, &info, sizeof info);
  if (!error) *size = info.size;
  return error;
}

extern "C" HostError _SysDupHandle(HostHandle handle, HostHandle* target) {
  // The target is input as well as output. The wanted handle is saved and put back before each
  // try, since the first may have changed it.
  return with_spare_handle([=, wanted = *target] {
    *target = wanted;
    return HostDupHandle(handle, target);
  });
}

extern "C" HostError _SysQueryHType(HostHandle handle, unsigned* type) {
  HostError error = HostQueryHandleType(handle, type);
  // Only the low byte tells the type, so callers can compare with ==: 0x8001 becomes 0x01.
  if (!error) *type &= 0xFF;
  return error;
}

extern "C" HostError _SysQueryFHState(HostHandle handle, unsigned* mode) {
  return HostQueryHandleState(handle, mode);
}
extern "C" HostError _SysResetBuffers(HostHandle handle) { return HostFlushHandle(handle); }
// The number is itself the handle, as streams_init also assumes for 0, 1 and 2.
extern "C" HostHandle _SysGetStdHandle(int number) { return number; }
