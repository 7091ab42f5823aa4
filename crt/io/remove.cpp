// Removing and renaming. A memory file hides a disk file of the same name.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/anchor.h"
#include "core/guard.h"
#include "core/lock.h"
#include "io/memory_file.h"
#include "io/open_options.h"
#include "io/sys_path.h"

namespace {

// Deletes and renames files by name, trying the in-memory files before the disk. Both operations
// parse their names into _DDOptions and search for a memory file while holding the file-name lock.
// That lock ends with the if statement, so the host calls below run without it. On failure remove
// gives -1 and rename gives 1.
constexpr ErrorMapping kErrors[] = {
    {HOST_ERROR_ACCESS_DENIED, ERT_ACCESS}, {HOST_ERROR_FILE_NOT_FOUND, ERT_NOENT},
    {HOST_ERROR_PATH_NOT_FOUND, ERT_NOENT}, {HOST_ERROR_NAME_TOO_LONG, ERT_NOENT},
    {HOST_ERROR_SHARING, ERT_INUSE},        {HOST_ERROR_OTHER_DEVICE, ERT_XDEV}};

// The old name with another case: the file itself, which is only to be spelt anew.
bool is_respelt(const char* old_name, const char* new_name) {
  // Both full paths must resolve and differ in case alone: "a.txt" to "A.txt" passes, but "a.txt"
  // to "a.txt" does not.
  char old_path[_MAX_PATH], new_path[_MAX_PATH];
  return !_SysGetFullPathname(old_name, old_path, sizeof old_path) &&
         !_SysGetFullPathname(new_name, new_path, sizeof new_path) && strcmp(old_path, new_path) != 0 &&
         stricmp(old_path, new_path) == 0;
}

}  // namespace

extern "C" int remove(const char* name) {
  Guard guard;
  if (!name || !*name) return fail(ERT_NOENT, -1);
  _DDOptions names;
  if (_parse_ddname(name, &names, false)) return fail(ERT_BADNAME, -1);
  if (ScopedLock lock(anchor.file_name_lock, "remove"); !lock) {
    return -1;
  } else if (_MemFile* file = _FindMemFile(names.file_name)) {
    if (!is_unused(file, "remove")) return -1;
    _FreeMemFile(file);
    return 0;
  }
  HostError error = _SysDeleteFile(names.file_name);
  return error ? fail_host(error, kErrors, -1) : 0;
}

extern "C" int _unlink(const char* name) { return remove(name); }

extern "C" int rename(const char* old_name, const char* new_name) {
  Guard guard;
  if (!old_name || !*old_name || !new_name || !*new_name) return fail(ERT_NOENT, 1);
  _DDOptions from, to;
  if (_parse_ddname(old_name, &from, false) || _parse_ddname(new_name, &to, false))
    return fail(ERT_BADNAME, 1);
  if (ScopedLock lock(anchor.file_name_lock, "rename"); !lock) {
    return 1;
  } else if (_MemFile* file = _FindMemFile(from.file_name)) {
    if (!is_unused(file, "rename")) return 1;
    // The lookup also finds the source, so renaming a memory file to its own name ends here.
    if (_FindMemFile(to.file_name)) return fail(ERT_EXISTS, 1);
    char* name = copy_file_name(to.file_name);
    if (!name) return fail(ERT_NOMEM, 1);
    // The copy is made first, so a lack of memory leaves the old name in place. After the swap,
    // `name` holds the old string, which is what gets freed.
    swap(file->name, name);
    free(name);
    return 0;
  }
  // An existing target is never overwritten, only respelt.
  if (_SysFileExist(to.file_name) == HOST_OK && !is_respelt(from.file_name, to.file_name))
    return fail(ERT_ACCESS, 1);
  HostError error = _SysMove(from.file_name, to.file_name);
  return error ? fail_host(error, kErrors, 1) : 0;
}
