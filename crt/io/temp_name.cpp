/*
 * Makes names for temporary files by building a candidate and asking the host whether it exists,
 * until one is not found. tmpnam takes its directory from _tmp_dir and lets _NewName add digits
 * from the process id and a shared counter. _tempnam chooses a directory itself and pads the
 * caller's prefix with pseudo-random characters. No file is created here; a name is only found to
 * be free at that moment.
 */
#include "io/temp_name.h"

#include <ctype.h>
#include <direct.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "core/guard.h"
#include "core/local.h"
#include "core/lock.h"
#include "io/memory_file.h"
#include "io/sys_path.h"

namespace {

constexpr size_t kStemLength = 8;

// The lowest `count` digits, with leading zeros.
void put_digits(char* out, size_t count, unsigned value, unsigned base) {
  // Fills from the right and drops higher digits: 0x1a2b in three hexadecimal digits gives "a2b".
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
  if (length > 1 && is_separator(*last_character(text, length))) {
    char before = *last_character(text, length - 1);
    // One closing separator is cut off, but the one in "C:\" stays, since "C:" alone means
    // something else. Two in a row make the setting unusable.
    if (is_separator(before)) return 0;
    if (before != ':') --length;
  }
  // Leaves room for a separator and the longest name to follow.
  if (length + 1 + kTempNameSize > _MAX_PATH) return 0;
  memcpy(buffer, text, length);
  buffer[length] = '\0';
  return length && is_directory(buffer) ? length : 0;
}

const char* choose_directory(const char* wanted, char (&current)[_MAX_PATH]) {
  const char* const candidates[] = {getenv("TMP"), wanted, "\\"};
  for (const char* directory : candidates)
    if (directory && *directory && is_directory(directory)) return directory;
  return _getcwd(current, sizeof current);
}

// The result lies between 0 and 32767; 1 gives 16838.
unsigned scramble(unsigned x) { return (x * 1103515245 + 12345) >> 16 & 0x7FFF; }

unsigned fresh_seed() {
  static unsigned calls;
  ScopedLock lock(anchor.temp_name_lock, "_tempnam");
  lock.require(__LINE__);
  // The call count makes seeds differ between calls of one process within the same second.
  return scramble(++calls) + scramble(time(nullptr)) + scramble(anchor.process->id);
}

// Replaces the `count` characters at `filling`, which lies in `name`, until the name is free.
bool find_free_filling(const char* name, char* filling, size_t count) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int kTries = 32;
  // The seed is taken before the file name lock. _NewName takes that lock first and temp_name_lock
  // second, so holding it here while fresh_seed waits for the other would not break the order, but
  // it would hold up others for longer.
  unsigned state = count ? fresh_seed() : 0;
  ScopedLock lock(anchor.file_name_lock, "tempnam");
  for (int tries = 0; lock && tries < kTries; ++tries) {
    for (size_t i = 0; i < count; ++i) {
      state = scramble(state);
      filling[i] = kAlphabet[state % (sizeof kAlphabet - 1)];
    }
    HostError error = look_up_file(name);
    if (error == HOST_ERROR_FILE_NOT_FOUND) return true;
    // With nothing to fill in, the name cannot change, so one look decides. Otherwise a taken name
    // or any other error leads to another try.
    if (count == 0) return error ? fail_host(error, false) : false;
  }
  return false;
}

}  // namespace

size_t _tmp_dir(char* buffer) {
  size_t length = copy_tmp_setting(buffer);
  if (length == 0) buffer[length++] = '.';
  buffer[length] = '\0';
  // The root "C:\" already ends in a separator and gets no second one.
  if (!ends_in_separator(buffer)) buffer[length++] = '\\';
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
  // Process id 0x1a2b and counter 7 give the stem "a2b00007". The digits bring no terminator; the
  // suffix behind them supplies it.
  put_digits(stem, kPrefixLength, anchor.process->id, 16);
  strcpy(stem + kStemLength, suffix);
  for (unsigned tries = 0; tries < kCounterLimit; ++tries) {
    put_digits(stem + kPrefixLength, kStemLength - kPrefixLength, anchor.temp_name_counter, 10);
    // Moves on even when the name turns out to be free, so the next call starts with another name
    // although no file may exist yet. After 99999 comes 0.
    anchor.temp_name_counter = (anchor.temp_name_counter + 1) % kCounterLimit;
    HostError error = look_up_file(buffer);
    if (error == HOST_ERROR_FILE_NOT_FOUND) return 0;
    if (error) return fail_host(error, 1);
  }
  return fail(ERT_NONAMES, 1);
}

extern "C" char* tmpnam(char* buffer) {
  Guard guard;
  if (!buffer) {
    char*& own = _CrtGetLocalData()->tmpnam_text;
    // Allocated on the first call with null and kept; the next such call overwrites the text.
    if (!own && !(own = static_cast<char*>(allocate_for_good(L_tmpnam)))) return fail(ERT_NOMEM, nullptr);
    buffer = own;
  }
  _tmp_dir(buffer);
  return _NewName(buffer, ".CTN") ? nullptr : buffer;
}

extern "C" char* _tempnam(const char* directory, const char* prefix) {
  Guard guard;
  constexpr char kSuffix[] = ".C2T";
  char current[_MAX_PATH];
  directory = choose_directory(directory, current);
  if (!directory) return nullptr;
  // The prefix "abc" leaves 5 characters to fill; one of 8 or more leaves none.
  size_t given = prefix ? strlen(prefix) : 0, stem = max(given, kStemLength);
  char* name = static_cast<char*>(malloc(strlen(directory) + 1 + stem + sizeof kSuffix));
  if (!name) return fail(ERT_NOMEM, nullptr);

  _makepath(name, nullptr, directory, prefix, nullptr);
  char* filling = name + strlen(name);
  // The gap before the suffix holds no valid text until find_free_filling has filled it.
  strcpy(filling + (stem - given), kSuffix);
  // The name now belongs to the caller, who must free it.
  if (find_free_filling(name, filling, stem - given)) return name;
  free(name);
  return nullptr;
}
