#include "path.h"

#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

namespace {

bool exists(const char* path) {
  struct stat status;
  return lstat(path, &status) == 0;
}

// `component` is the last one of `path`. Of several candidates the first in byte order wins.
bool respell(char* path, char* component) {
  char first = *component;
  *component = '\0';
  DIR* directory = opendir(component == path ? "." : path);
  *component = first;
  if (!directory) return false;
  bool found = false;
  while (dirent* entry = readdir(directory)) {
    if (strcasecmp(entry->d_name, component) || (found && strcmp(entry->d_name, component) > 0)) continue;
    strcpy(component, entry->d_name);
    found = true;
  }
  closedir(directory);
  return found;
}

void match_case(char* path) {
  if (exists(path)) return;
  for (char* component = path; *(component += strspn(component, "/"));) {
    char* end = strchrnul(component, '/');
    char separator = *end;
    *end = '\0';
    bool found = exists(path) || respell(path, component);
    *end = separator;
    if (!found) return;
    component = end;
  }
}

}  // namespace

HostError LinuxPath::resolve(const char* name) {
  if (!name || !*name) return HOST_ERROR_PATH_NOT_FOUND;
  if (name[1] == ':') {
    if (name[0] != 'C' && name[0] != 'c') return HOST_ERROR_PATH_NOT_FOUND;
    name = name[2] ? name + 2 : ".";
  }
  if (strlen(name) >= sizeof text) return HOST_ERROR_NAME_TOO_LONG;
  char* out = text;
  do *out++ = *name == '\\' ? '/' : *name;
  while (*name++);
  SystemScope scope;
  match_case(text);
  return HOST_OK;
}

HostError LinuxPath::not_found() {
  SystemScope scope;
  char* slash = strrchr(text, '/');
  if (!slash || slash == text) return HOST_ERROR_FILE_NOT_FOUND;
  *slash = '\0';
  bool directory_exists = exists(text);
  *slash = '/';
  return directory_exists ? HOST_ERROR_FILE_NOT_FOUND : HOST_ERROR_PATH_NOT_FOUND;
}

bool find_beside_libraries(const char* name, LinuxPath& path) {
  SystemScope scope;
  Dl_info self;
  if (!dladdr(reinterpret_cast<void*>(find_beside_libraries), &self)) return false;
  const char* slash = strrchr(self.dli_fname, '/');
  int directory = slash ? slash + 1 - self.dli_fname : 0;
  if (unsigned(snprintf(path.text, sizeof path.text, "%.*s%s", directory, self.dli_fname, name)) >=
      sizeof path.text)
    return false;
  match_case(path.text);
  return exists(path.text);
}

bool is_bare_name(const char* name) { return *name && name[1] != ':' && !strpbrk(name, "/\\"); }
