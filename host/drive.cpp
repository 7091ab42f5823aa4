// Linux's current directory is always that of the current drive; those of the other drives are kept here.
#include "drive.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "path.h"

namespace {

// Numbers run from 1 for A to 26 for Z; entry 0 never gets a root, so 0 is refused like an unused
// letter.
constexpr unsigned kLastDrive = 26;

// Neither text ends in "/".
struct Drive {
  const char* root;  // null for a letter that is not in use
  char* directory;   // null stands for the root
};

pthread_once_t mapped = PTHREAD_ONCE_INIT;
pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;  // guards the directories, and changes of drive
Drive drives[kLastDrive + 1];
unsigned default_drive = kRootDrive;

// Cuts in place; "/" becomes "", the form in which the table and FullName hold a root.
char* without_final_slash(char* path) {
  size_t length = strlen(path);
  if (length && path[length - 1] == '/') path[length - 1] = '\0';
  return path;
}

// An entry without a letter and "=", or whose directory realpath cannot find, is skipped. C is set
// last, so no entry can move it.
void map_drives() {
  const char* setting;
  char* list = HostScanEnv("QEL_DRIVES", &setting) ? nullptr : strdup(setting);
  for (char* rest = list; char* entry = strsep(&rest, ";");) {
    if (!drive_number(*entry) || entry[1] != '=') continue;
    if (char* root = realpath(entry + 2, nullptr))
      drives[drive_number(*entry)].root = without_final_slash(root);
  }
  free(list);
  drives[kRootDrive].root = "";
}

// Has to come before any use of an entry: it sees to the mapping and keeps numbers above 26 out of
// the table.
bool is_drive(unsigned drive) {
  pthread_once(&mapped, map_drives);
  return drive <= kLastDrive && drives[drive].root;
}

// The next three are called with the mutex held.
bool is_kept_by_linux(unsigned drive) { return drive == kRootDrive && default_drive == kRootDrive; }

// Linux is asked only for C while C is current. For another drive, even the current one, the table
// answers, which cannot fail.
HostError get_directory(unsigned drive, char* path) {
  if (!is_kept_by_linux(drive))
    strcpy(path, drives[drive].directory ? drives[drive].directory : "");
  else if (!getcwd(path, PATH_MAX))
    return HOST_ERROR_PATH_NOT_FOUND;
  without_final_slash(path);
  return HOST_OK;
}

// Copies before freeing, so a lack of memory leaves the old directory in place.
HostError keep_directory(unsigned drive, const char* path) {
  char* copy = strdup(path);
  if (!copy) return HOST_ERROR_NO_MEMORY;
  free(drives[drive].directory);
  drives[drive].directory = without_final_slash(copy);
  return HOST_OK;
}

void copy_with_backslashes(const char* path, char* out) {
  do *out++ = *path == '/' ? '\\' : *path;
  while (*path++);
}

}  // namespace

// Takes no mutex: HostSetCurrentDir gets here through drive_of while it holds it.
unsigned current_drive() { return load(default_drive); }

// On drive C, ".." after a symbolic link leads where it does for Linux programs.
void FullName::go_up() {
  // If "/a/l" links to "/b/c", the path becomes "/b/c" and is then cut to "/b". An empty path has
  // no slash to cut, so ".." at the root stays there.
  struct stat status;
  char target[PATH_MAX];
  if (drive == kRootDrive && lstat(path, &status) == 0 && S_ISLNK(status.st_mode) && realpath(path, target))
    strcpy(path, target);
  if (char* slash = strrchr(path, '/')) *slash = '\0';
}

HostError FullName::qualify(const char* name) {
  if (!name || !*name || !is_drive(drive = drive_of(name))) return HOST_ERROR_PATH_NOT_FOUND;
  char given[PATH_MAX];
  if (HostError error = copy_with_slashes(has_drive(name) ? name + 2 : name, given)) return error;
  *path = '\0';
  // A relative name starts from its own drive's directory: with "/a/b" kept for D, "D:../lib/"
  // goes to "/a", "/a/lib" and, by its empty last component, "/a/lib/".
  if (*given != '/') {
    SystemScope scope(&mutex);
    if (HostError error = get_directory(drive, path)) return error;
  }
  for (char* rest = given; char* component = strsep(&rest, "/");) {
    // A final separator stays: it says that the name must be a directory's.
    bool counts = *component ? strcmp(component, ".") != 0 : !rest && component != given && *path;
    if (strcmp(component, "..") == 0) {
      go_up();
    } else if (counts) {
      // The 2 bytes of sizeof "/" are the separator and the final null.
      if (strlen(path) + strlen(component) + sizeof "/" > sizeof path) return HOST_ERROR_NAME_TOO_LONG;
      strcat(strcat(path, "/"), component);
    }
  }
  return HOST_OK;
}

HostError FullName::to_linux(char* out) const {
  // C's root is an empty text, so an empty path has to add the "/" itself.
  int length = snprintf(out, PATH_MAX, "%s%s", drives[drive].root, *path ? path : "/");
  return length < PATH_MAX ? HOST_OK : HOST_ERROR_NAME_TOO_LONG;
}

HostError FullName::spell(char* buffer, unsigned size) const {
  const char* rest = *path ? path : "/";
  // "/usr/lib" needs 8 + 3 = 11 bytes, the final null included.
  if (size < strlen(rest) + sizeof "C:") return HOST_ERROR_BUFFER_OVERFLOW;
  buffer[0] = 'A' + drive - 1;
  buffer[1] = ':';
  copy_with_backslashes(rest, buffer + 2);
  return HOST_OK;
}

HostError HostQueryCurrentDrive(unsigned* drive) {
  *drive = current_drive();
  return HOST_OK;
}

HostError HostSetDefaultDrive(unsigned drive) {
  SystemScope scope(&mutex);
  if (!is_drive(drive)) return HOST_ERROR_BAD_DRIVE;
  if (drive == default_drive) return HOST_OK;
  char path[PATH_MAX];
  // Has to precede chdir, after which getcwd no longer tells C's directory.
  if (get_directory(default_drive, path) == HOST_OK)
    if (HostError error = keep_directory(default_drive, path)) return error;

  FullName wanted;
  wanted.drive = drive;
  get_directory(drive, wanted.path);
  if (wanted.to_linux(path) || chdir(path)) {
    // The directory has gone since the drive was left.
    *wanted.path = '\0';
    if (wanted.to_linux(path) || chdir(path)) return HOST_ERROR_BAD_DRIVE;
    keep_directory(drive, wanted.path);
  }
  // Comes last, so a failed change leaves the old drive current.
  store(default_drive, drive);
  return HOST_OK;
}

HostError HostQueryCurrentDir(unsigned drive, char* buffer, unsigned* size) {
  SystemScope scope(&mutex);
  if (!is_drive(drive)) return HOST_ERROR_BAD_DRIVE;
  char path[PATH_MAX];
  if (HostError error = get_directory(drive, path)) return error;
  const char* text = *path ? path + 1 : path;
  // The size needed is stored even when the buffer is too small: "/usr/lib" gives 8, for "usr\lib"
  // and its null.
  unsigned room = *size;
  *size = strlen(text) + 1;
  if (room < *size) return HOST_ERROR_BUFFER_OVERFLOW;
  copy_with_backslashes(text, buffer);
  return HOST_OK;
}

HostError HostSetCurrentDir(const char* name) {
  LinuxPath path;
  if (HostError error = path.resolve(name)) return error;
  SystemScope scope(&mutex);
  unsigned drive = drive_of(name);
  pthread_once(&mapped, map_drives);  // relative roots count from where the process started
  struct stat status;
  if (stat(path.text, &status) || !S_ISDIR(status.st_mode)) return HOST_ERROR_PATH_NOT_FOUND;
  // Another drive's directory is only tested for search permission, since chdir would move the
  // current drive's.
  if (drive == default_drive ? chdir(path.text) : access(path.text, X_OK)) return last_error();
  if (is_kept_by_linux(drive)) return HOST_OK;
  // Drops the root: "/srv/data/lib" on a drive at "/srv/data" is kept as "/lib".
  return keep_directory(drive, path.text + strlen(drives[drive].root));
}
