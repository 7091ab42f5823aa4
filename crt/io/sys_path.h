#pragma once

#include <qel/sys.h>

HostError _fstat_info(HostHandle handle, _HostFileInfo* info);

// _SysGetCurrentDir for any drive.
HostError get_drive_directory(unsigned drive, char* buffer, unsigned* size);

bool is_directory(const char* name);

constexpr bool is_separator(char c) { return c == '\\' || c == '/'; }
