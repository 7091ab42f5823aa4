#include "path.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive.h"
#include "language.h"

namespace {

bool exists(const char* path) {
  struct stat status;
  return lstat(path, &status) == 0;
}

// The names in a directory, read through a buffer of its own: names are to be matched also when memory has
// run out.
class DirectoryNames {
 public:
  explicit DirectoryNames(const char* path) : descriptor_(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  DirectoryNames(const DirectoryNames&) = delete;
  ~DirectoryNames() {
    if (descriptor_ >= 0) close(descriptor_);
  }

  // The next name, or null after the last.
  const char* next() {
    if (next_ == end_) {
      long size = descriptor_ < 0 ? 0 : system_call(SYS_getdents64, descriptor_, entries_, sizeof entries_);
      if (size <= 0) return nullptr;
      next_ = 0;
      end_ = size;
    }
    auto* entry = reinterpret_cast<const dirent64*>(entries_ + next_);
    next_ += entry->d_reclen;
    return entry->d_name;
  }

 private:
  int descriptor_;
  long next_ = 0, end_ = 0;
  alignas(dirent64) char entries_[4096];
};

// `component` is the last one of `path`. Of several candidates the first in byte order wins.
bool respell(char* path, char* component) {
  char first = *component;
  *component = '\0';
  DirectoryNames names(component == path ? "." : path);
  *component = first;
  bool found = false;
  while (const char* name = names.next()) {
    if (strcasecmp(name, component) || (found && strcmp(name, component) > 0)) continue;
    strcpy(component, name);
    found = true;
  }
  return found;
}

// True when a component was given another spelling.
bool match_case(char* path, bool last_too = true) {
  if (exists(path)) return false;
  bool respelt = false;
  for (char* component = path; *(component += strspn(component, "/"));) {
    char* end = strchrnul(component, '/');
    char separator = *end;
    *end = '\0';
    bool found = exists(path);
    if (!found && (separator || last_too)) respelt |= found = respell(path, component);
    *end = separator;
    if (!found) break;
    component = end;
  }
  return respelt;
}

// The byte after one of these is never a separator, whatever its value.
bool is_lead_byte(unsigned char byte) {
  unsigned char ranges[12];
  return byte >= 0x80 && !HostQueryDbcsEnv(sizeof ranges, nullptr, ranges) && in_lead_ranges(ranges, byte);
}

}  // namespace

HostError copy_with_slashes(const char* name, char* out) {
  if (strlen(name) >= PATH_MAX) return HOST_ERROR_NAME_TOO_LONG;
  do {
    if (is_lead_byte(*name) && name[1]) {
      *out++ = *name++;
      *out++ = *name;
    } else {
      *out++ = *name == '\\' ? '/' : *name;
    }
  } while (*name++);
  return HOST_OK;
}

HostError LinuxPath::resolve(const char* name, bool new_entry) {
  if (HostError error = translate(name)) return error;
  SystemScope scope;
  match_case(text, !new_entry);
  return HOST_OK;
}

HostError LinuxPath::translate(const char* name) {
  if (!name || !*name) return HOST_ERROR_PATH_NOT_FOUND;
  SystemScope scope;
  // Most names mean the same to Linux, whose current directory is that of the current drive.
  if (current_drive() == kRootDrive && !has_drive(name) && !strstr(name, ".."))
    return copy_with_slashes(name, text);
  FullName full;
  if (HostError error = full.qualify(name)) return error;
  return full.to_linux(text);
}

bool LinuxPath::respell() {
  SystemScope scope;
  return match_case(text);
}

HostError LinuxPath::failure() { return errno == ENOENT ? not_found() : last_error(); }

HostError LinuxPath::not_found() {
  SystemScope scope;
  char* slash = strrchr(text, '/');
  if (!slash || slash == text) return HOST_ERROR_FILE_NOT_FOUND;
  *slash = '\0';
  bool directory_exists = exists(text);
  *slash = '/';
  return directory_exists ? HOST_ERROR_FILE_NOT_FOUND : HOST_ERROR_PATH_NOT_FOUND;
}

// The library's own record is found without the dynamic linker's lock, which a thread that the end of the
// process stopped inside a module's start-up keeps for ever.
bool find_beside_libraries(const char* name, LinuxPath& path) {
  SystemScope scope;
  dl_find_object self;
  if (_dl_find_object(reinterpret_cast<void*>(find_beside_libraries), &self)) return false;
  const char* file = self.dlfo_link_map->l_name;
  const char* slash = strrchr(file, '/');
  int directory = slash ? slash + 1 - file : 0;
  if (unsigned(snprintf(path.text, sizeof path.text, "%.*s%s", directory, file, name)) >= sizeof path.text)
    return false;
  match_case(path.text);
  return exists(path.text);
}

bool is_bare_name(const char* name) { return *name && !has_drive(name) && !strpbrk(name, "/\\"); }

bool DirectoryList::next(char* directory) {
  while (rest_) {
    const char* start = rest_;
    int length = has_drive(start) ? 2 : 0;
    length += strcspn(start + length, ";:");
    rest_ = start[length] ? start + length + 1 : nullptr;
    if (snprintf(directory, PATH_MAX, "%s%.*s", *start == '/' ? "C:" : "", length, start) < PATH_MAX)
      return true;
  }
  return false;
}
