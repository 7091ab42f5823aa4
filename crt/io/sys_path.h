#pragma once

#include <qel/sys.h>

HostError _fstat_info(HostHandle handle, _HostFileInfo* info);

// _SysGetCurrentDir for any drive.
HostError get_drive_directory(unsigned drive, char* buffer, unsigned* size);

bool is_directory(const char* name);

// 0 when some file, not a directory, matches.
HostError find_file(const char* pattern);

constexpr bool is_not_found(HostError error) {
  return error == HOST_ERROR_FILE_NOT_FOUND || error == HOST_ERROR_PATH_NOT_FOUND ||
         error == HOST_ERROR_NO_MORE_FILES;
}

constexpr bool is_separator(char c) { return c == '\\' || c == '/'; }

// The start of the character after the one at `text`; a byte that begins none counts as one of its own.
const char* next_character(const char* text);
// The start of the last character of the `length` bytes at `text`, of which there is at least one: the second
// byte of a double-byte character is no character of its own, whatever its value.
const char* last_character(const char* text, size_t length);
// Whether the last character of the string is a separator.
bool ends_in_separator(const char* text);
