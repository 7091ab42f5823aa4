#include "io/temp_name.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "core/local.h"
#include "core/lock.h"
#include "io/sys_path.h"

namespace {

constexpr size_t kStemLength = 8;

// 0 when a file has the name. The caller holds the file-name lock.
HostError look_up(const char* name) { return _SysFileExist(name); }

// The lowest `count` digits, with leading zeros.
void put_digits(char* out, size_t count, unsigned value, unsigned base) {
  for (; count; value /= base) out[--count] = "0123456789abcdef"[value % base];
}

// Gives the length of the directory that TMP names, or 0.
size_t copy_tmp_setting(char* buffer) {
  const char* text = getenv("TMP");
  if (!text) return 0;
  while (isspace(*text)) ++text;
  size_t length = strlen(text);
  while (length && isspace(text[length - 1])) --length;
  if (length && text[length - 1] == ';') --length;
  if (length > 1 && is_separator(text[length - 1])) {
    if (is_separator(text[length - 2])) return 0;
    if (text[length - 2] != ':') --length;
  }
  if (length + 1 + kTempNameSize > _MAX_PATH) return 0;
  memcpy(buffer, text, length);
  buffer[length] = '\0';
  return length && is_directory(buffer) ? length : 0;
}

}  // namespace

size_t _tmp_dir(char* buffer) {
  size_t length = copy_tmp_setting(buffer);
  if (length == 0) buffer[length++] = '.';
  if (!is_separator(buffer[length - 1])) buffer[length++] = '\\';
  buffer[length] = '\0';
  return length;
}

int _NewName(char* buffer, const char* suffix) {
  constexpr size_t kPrefixLength = 3;
  constexpr unsigned kCounterLimit = 100000;
  ScopedLock file_names(anchor.file_name_lock, "_NewName");
  if (!file_names) return 1;
  ScopedLock temp_names(anchor.temp_name_lock, "_NewName");
  if (!temp_names) return 1;

  char* stem = buffer + strlen(buffer);
  put_digits(stem, kPrefixLength, anchor.process->id, 16);
  strcpy(stem + kStemLength, suffix);
  for (unsigned tries = 0; tries < kCounterLimit; ++tries) {
    put_digits(stem + kPrefixLength, kStemLength - kPrefixLength, anchor.temp_name_counter, 10);
    anchor.temp_name_counter = (anchor.temp_name_counter + 1) % kCounterLimit;
    HostError error = look_up(buffer);
    if (error == HOST_ERROR_FILE_NOT_FOUND) return 0;
    if (error) return fail_host(error, 1);
  }
  return fail(ERT_NONAMES, 1);
}
