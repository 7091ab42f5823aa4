// Looking for files: by pattern in one directory, and by name in a list of directories.
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "file_info.h"
#include "path.h"

namespace {

static_assert(HOST_NAME_SIZE > NAME_MAX);

// calloc gives a new search a null `directory`, so discard() can take one at any stage after a
// failed begin().
struct Search {
  Search* next;
  HostSearch handle;
  DIR* directory;  // null for a pattern without wildcards, whose one match has been given
  unsigned attributes;
  char pattern[HOST_NAME_SIZE];
};

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;  // guards the next two
Search* searches;
HostSearch last_handle;

// Gives the address of the link that points to the search, or of the null link at the end when
// there is none. HostFindClose can so take the first search out in the same way as a later one.
// The caller holds the mutex.
Search** link_to(HostSearch handle) {
  Search** link = &searches;
  while (*link && (*link)->handle != handle) link = &(*link)->next;
  return link;
}

// A final ".*" also matches a name without an extension.
bool matches(const char* pattern, const char* name) {
  // On a mismatch only the latest star is tried again, with one more character taken. "*.c" on
  // "a.c.c": the star takes "a", ".c" matches, but the name goes on, so the star grows to "a." and
  // then "a.c", and the last ".c" fits.
  const char *after_star = nullptr, *taken_by_star = nullptr;
  while (*name) {
    if (*pattern == '*') {
      after_star = ++pattern;
      taken_by_star = name;
    } else if (*pattern == '?' || tolower(uint8_t(*pattern)) == tolower(uint8_t(*name))) {
      ++pattern;
      ++name;
    } else if (after_star) {
      pattern = after_star;
      name = ++taken_by_star;
    } else {
      return false;
    }
  }
  // The name is used up, so what is left of the pattern must match nothing: "*.*" on "README"
  // leaves ".*" and matches, while "*.?" leaves ".?" and does not.
  pattern += strspn(pattern, "*");
  return !*pattern || strcmp(pattern, ".*") == 0;
}

bool describe_entry(int directory, const char* path, unsigned attributes, HostFindEntry& entry) {
  struct stat status;
  // Follows symbolic links, so a link is described by its target, and one that leads nowhere is
  // passed over.
  if (fstatat(directory, path, &status, 0)) return false;
  if (S_ISDIR(status.st_mode) && !(attributes & HOST_ATTR_DIRECTORY)) return false;
  describe_file(status, entry.info);
  *stpncpy(entry.name, basename(path), sizeof entry.name - 1) = '\0';
  return true;
}

// readdir goes on where the last call stopped. With a null directory the loop ends at once, which
// is how a search without wildcards ends after its one match.
HostError advance(const Search& search, HostFindEntry& entry) {
  while (dirent* found = search.directory ? readdir(search.directory) : nullptr)
    if (matches(search.pattern, found->d_name) &&
        describe_entry(dirfd(search.directory), found->d_name, search.attributes, entry))
      return HOST_OK;
  return HOST_ERROR_NO_MORE_FILES;
}

HostError begin(Search& search, const char* pattern, HostFindEntry& entry) {
  LinuxPath path;
  if (HostError error = path.resolve(pattern)) return error;
  char* last = basename(path.text);
  // Keeps the strcpy into `search.pattern` below within bounds.
  if (strlen(last) >= sizeof search.pattern) return HOST_ERROR_NAME_TOO_LONG;
  if (!strpbrk(last, "*?")) {
    if (describe_entry(AT_FDCWD, path.text, search.attributes, entry)) return HOST_OK;
    return path.not_found() == HOST_ERROR_PATH_NOT_FOUND ? HOST_ERROR_PATH_NOT_FOUND
                                                         : HOST_ERROR_NO_MORE_FILES;
  }
  strcpy(search.pattern, last);
  strcpy(last, ".");
  search.directory = opendir(path.text);
  if (!search.directory) return errno == ENOENT ? HOST_ERROR_PATH_NOT_FOUND : last_error();
  return advance(search, entry);
}

void discard(Search* search) {
  if (search->directory) closedir(search->directory);
  free(search);
}

// Leaves the file's name in `candidate`, which holds the directory at first.
bool look_in(char* candidate, const char* name, bool must_run) {
  size_t length = strlen(candidate);
  // An empty directory or a bare drive gets no slash, which would make the name start at a root:
  // "C:" gives "C:a", "lib" gives "lib/a".
  const char* separator = length && candidate[length - 1] != ':' ? "/" : "";
  // A path that does not fit counts as not found. The cast also turns a negative result into a
  // huge one.
  if (unsigned(snprintf(candidate + length, PATH_MAX - length, "%s%s", separator, name)) >= PATH_MAX - length)
    return false;
  LinuxPath path;
  struct stat status;
  return !path.resolve(candidate) && stat(path.text, &status) == 0 && !S_ISDIR(status.st_mode) &&
         (!must_run || access(path.text, X_OK) == 0);
}

}  // namespace

HostError HostFindFirst(const char* pattern, HostSearch* handle, unsigned attributes, HostFindEntry* entry) {
  // Without the mutex, since the new search is not on the list yet and other threads need not wait
  // for its directory to be read.
  SystemScope scope;
  auto* search = static_cast<Search*>(calloc(1, sizeof(Search)));
  if (!search) return HOST_ERROR_NO_MEMORY;
  search->attributes = attributes;
  if (HostError error = begin(*search, pattern, *entry)) {
    discard(search);
    return error;
  }
  SystemScope locked(&mutex);
  *handle = search->handle = ++last_handle;
  search->next = searches;
  searches = search;
  return HOST_OK;
}

HostError HostFindNext(HostSearch handle, HostFindEntry* entry) {
  SystemScope scope(&mutex);
  Search* search = *link_to(handle);
  // The mutex stays held while the directory is read, or another thread could close and free the
  // search meanwhile.
  return search ? advance(*search, *entry) : HOST_ERROR_BAD_HANDLE;
}

HostError HostFindClose(HostSearch handle) {
  SystemScope scope(&mutex);
  Search** link = link_to(handle);
  Search* search = *link;
  if (!search) return HOST_ERROR_BAD_HANDLE;
  *link = search->next;
  discard(search);
  return HOST_OK;
}

HostError HostSearchPath(unsigned control, const char* list, const char* name, char* buffer, unsigned size) {
  SystemScope scope;
  bool program = control & HOST_SEARCH_PROGRAM;
  // A program name without a dot must be executable: "tool" has to be, "tool.exe" need not.
  bool must_run = program && !strchr(basename(name), '.');
  char candidate[PATH_MAX] = "";
  bool found = control & HOST_SEARCH_CURRENT_FIRST && look_in(candidate, name, must_run);
  for (DirectoryList directories(list); !found && directories.next(candidate);)
    found = look_in(candidate, name, must_run);
  if (found) return HostQueryPathInfo(candidate, HOST_INFO_FULL_NAME, buffer, size);
  // Comes after the search, so a cmd.exe that was found goes before the shell.
  if (program && strcasecmp(name, "cmd.exe") == 0)
    return HostQueryPathInfo("C:/bin/sh", HOST_INFO_FULL_NAME, buffer, size);
  return HOST_ERROR_FILE_NOT_FOUND;
}
