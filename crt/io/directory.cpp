// Directories and drives.
#include <direct.h>
#include <stdlib.h>

#include "core/error.h"
#include "io/sys_path.h"

namespace {

int result_of_change(HostError error) {
  return error ? fail(error == HOST_ERROR_PATH_NOT_FOUND ? ERT_NOENT : ERT_ACCESS, -1) : 0;
}

constexpr ErrorMapping kDirectoryErrors[] = {{HOST_ERROR_BUFFER_OVERFLOW, ERANGE}};

char* store_directory(unsigned drive, char* buffer, unsigned size) {
  HostError error = get_drive_directory(drive, buffer, &size);
  return error ? fail_host(error, kDirectoryErrors, nullptr) : buffer;
}

// Another thread may change to a longer directory between the measure and the fill; the fill then gives the
// new length, and the buffer is made again.
char* allocate_directory(unsigned drive, unsigned least_size) {
  unsigned size = 0;
  get_drive_directory(drive, nullptr, &size);  // any other failure than "too small" comes again below
  for (;;) {
    size = max(max(size, least_size), 1u);
    char* buffer = static_cast<char*>(malloc(size));
    if (!buffer) return fail(ERT_NOMEM, nullptr);
    HostError error = get_drive_directory(drive, buffer, &size);
    if (!error) return buffer;
    free(buffer);
    if (error != HOST_ERROR_BUFFER_OVERFLOW) return fail_host(error, kDirectoryErrors, nullptr);
  }
}

}  // namespace

extern "C" int _mkdir(const char* path) { return result_of_change(_SysCreateDir(path)); }
extern "C" int _rmdir(const char* path) { return result_of_change(_SysRemoveDir(path)); }
extern "C" int _chdir(const char* path) { return _SysSetCurrentDir(path) ? fail(ERT_NOENT, -1) : 0; }

extern "C" char* _getdcwd(int drive, char* buffer, int size) {
  size = max(size, 0);
  return buffer ? store_directory(drive, buffer, size) : allocate_directory(drive, size);
}

extern "C" char* _getcwd(char* buffer, int size) {
  int drive = _getdrive();
  return drive < 0 ? nullptr : _getdcwd(drive, buffer, size);
}

extern "C" int _getdrive() {
  unsigned drive;
  HostError error = _SysGetCurrentDrive(&drive);
  return error ? fail_host(error, -1) : int(drive);
}

extern "C" int _chdrive(int drive) {
  HostError error = _SysSetDefaultDisk(drive);
  return error ? fail_host(error, -1) : 0;
}
