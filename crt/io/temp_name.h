// Names for temporary files.
#pragma once

// Eight characters, a suffix of four and the terminator.
constexpr size_t kTempNameSize = 13;

// Stores the directory for temporary files, ending in a separator, and gives its length. The buffer has
// _MAX_PATH bytes, of which at least kTempNameSize are left.
size_t _tmp_dir(char* buffer);

// Appends a name that no file has, and that differs from the last call's, to the directory in `buffer`.
// Gives 0, or 1 with errno set. Takes the file-name lock.
int _NewName(char* buffer, const char* suffix);
