// Taking paths apart and putting them together. The second byte of a character is never a separator.
#include <stdlib.h>
#include <string.h>

#include "core/error.h"
#include "io/sys_path.h"

namespace {

// Negative for an invalid one.
int character_size(const char* text) { return mblen(text, 2); }

void store_part(char* out, const char* start, const char* end) {
  if (!out) return;
  memmove(out, start, end - start);
  out[end - start] = '\0';
}

char* append(char* out, const char* text) {
  size_t length = strlen(text);
  store_part(out, text, text + length);
  return out + length;
}

// Makes a name for the host of one that ends in a backslash or a colon.
bool copy_for_host(const char* path, char* out) {
  char last = '\0', before_last = '\0';
  for (const char* next = path; *next;) {
    int size = character_size(next);
    if (size < 0) return false;
    before_last = last;
    last = *next;
    next += size;
  }
  char* end = append(out, path);
  if (last == ':') strcpy(end, ".");
  if (last == '\\' && before_last && before_last != ':' && before_last != '\\') end[-1] = '\0';
  return true;
}

bool store_full_path(const char* name, char* buffer, size_t size) {
  static constexpr ErrorMapping kErrors[] = {{HOST_ERROR_BUFFER_OVERFLOW, ERANGE}};
  if (HostError error = _SysGetFullPathname(name, buffer, size)) return fail_host(error, kErrors, false);
  for (int step; *buffer; buffer += step) {
    if ((step = character_size(buffer)) < 0) return fail(ERT_BADNAME, false);
    if (*buffer == '/') *buffer = '\\';
  }
  return true;
}

}  // namespace

const char* next_character(const char* text) { return text + max(character_size(text), 1); }

const char* last_character(const char* text, size_t length) {
  const char* last = text;
  for (const char* at = text; at < text + length; at = next_character(at)) last = at;
  return last;
}

bool ends_in_separator(const char* text) {
  size_t length = strlen(text);
  return length && is_separator(*last_character(text, length));
}

extern "C" char* _fullpath(char* buffer, const char* path, size_t size) {
  if (!path) path = ".";
  if (strlen(path) >= _MAX_PATH) return fail(ERANGE, nullptr);
  char name[_MAX_PATH + 1];
  if (!copy_for_host(path, name)) return fail(ERT_BADNAME, nullptr);
  if (buffer) return store_full_path(name, buffer, size) ? buffer : nullptr;

  buffer = static_cast<char*>(malloc(_MAX_PATH));
  if (!buffer) return fail(ERT_NOMEM, nullptr);
  if (store_full_path(name, buffer, _MAX_PATH)) return buffer;
  free(buffer);
  return nullptr;
}

extern "C" void _splitpath(const char* path, char* drive, char* directory, char* name, char* extension) {
  const char* after_drive = character_size(path) == 1 && path[1] == ':' ? path + 2 : path;
  const char *after_directory = after_drive, *dot = nullptr, *end = after_drive;
  for (; *end; end = next_character(end)) {
    if (*end == '.') dot = end;
    if (!is_separator(*end)) continue;
    after_directory = end + 1;
    dot = nullptr;
  }
  if (!dot) dot = end;
  store_part(drive, path, after_drive);
  store_part(directory, after_drive, after_directory);
  store_part(name, after_directory, dot);
  store_part(extension, dot, end);
}

extern "C" void _makepath(char* path, const char* drive, const char* directory, const char* name,
                          const char* extension) {
  if (drive && *drive) {
    *path++ = *drive;
    *path++ = ':';
  }
  if (directory && *directory) {
    path = append(path, directory);
    if (!ends_in_separator(directory)) *path++ = '\\';
  }
  if (name) path = append(path, name);
  if (extension && *extension) {
    if (*extension != '.') *path++ = '.';
    path = append(path, extension);
  }
  *path = '\0';
}

extern "C" void _searchenv(const char* name, const char* variable, char* result) {
  constexpr size_t kResultSize = 256;
  char found[kResultSize];
  HostError error = _SysSearchPath(HOST_SEARCH_CURRENT_FIRST, "", name, found, sizeof found);
  strcpy(result, error ? "" : found);
  if (!error) return;
  if (error != HOST_ERROR_FILE_NOT_FOUND) return set_host_error(error);

  // An empty element is the current directory, which has been tried. The caller's buffer holds a result of
  // the size that the current directory's may have; the variable's elements may be of any length, so one that
  // would make a longer result is passed over.
  size_t name_length = strlen(name);
  for (const char* list = getenv(variable); list && *(list += strspn(list, ";"));) {
    const char* directory = list;
    size_t length = strcspn(list, ";");
    list += length;
    if (length + name_length >= kResultSize) continue;
    store_part(result, directory, list);
    bool separated = ends_in_separator(result) || list[-1] == ':';
    if (length + !separated + name_length >= kResultSize) {
      *result = '\0';
      continue;
    }
    if (!separated) result[length++] = '\\';
    strcpy(result + length, name);
    error = find_file(result);
    if (!error) return;
    *result = '\0';
    if (!is_not_found(error) && error != HOST_ERROR_NAME_TOO_LONG) return set_host_error(error);
  }
}
