// Wrappers of the host's services for names, directories, drives and searches.
#include "io/sys_path.h"

#include "format/strings.h"
#include "io/sys_handle.h"

namespace {

HostError query(const char* name, HostFileInfo& info) {
  // Even a query by name can run out of handles, hence the second try.
  return with_spare_handle([&] { return HostQueryPathInfo(name, HOST_INFO_STANDARD, &info, sizeof info); });
}

// For a caller that has no use for the size.
HostError query_any_size(const char* name, HostFileInfo& info) {
  HostError error = query(name, info);
  // After this error the size must not be relied on. The callers here use at most the attributes
  // and hand the record back to the host.
  return error == HOST_ERROR_FILE_TOO_LARGE ? HOST_OK : error;
}

_HostFileInfo with_one_link(const HostFileInfo& info) {
  // The host's record has no link count, so it is given as 1. The values go in by position and
  // must keep the order of the fields in _HostFileInfo.
  return {info.created, info.accessed, info.written, info.size, 1, info.attributes};
}

void store_found(const HostFindEntry& entry, _FindRecord& found) {
  found.attributes = entry.info.attributes;
  copy_padded(found.name, entry.name, sizeof found.name);
}

}  // namespace

HostError _fstat_info(HostHandle handle, _HostFileInfo* result) {
  HostFileInfo info;
  HostError error = HostQueryFileInfo(handle, HOST_INFO_STANDARD, &info, sizeof info);
  if (!error) *result = with_one_link(info);
  return error;
}

HostError get_drive_directory(unsigned drive, char* buffer, unsigned* size) {
  // Three characters: the literal's size of 4 less its terminator.
  constexpr unsigned kRootLength = sizeof "C:\\" - 1;
  // The host gives the path without its root, so it gets what is left after three bytes: 260
  // leaves 257. A size of 3 or less gives 0 instead of wrapping round, and the host then gets a
  // null buffer.
  unsigned room = *size > kRootLength ? *size - kRootLength : 0;
  HostError error = HostQueryCurrentDir(drive, room ? buffer + kRootLength : nullptr, &room);
  // Also set on overflow, so that the caller gets the length the host reports, with the root
  // added.
  if (!error || error == HOST_ERROR_BUFFER_OVERFLOW) *size = kRootLength + room;
  if (error) return error;
  // Drives count from 1, so 3 gives C. The array has no terminator, because the host's text
  // already follows at the fourth byte.
  const char root[] = {char('A' + drive - 1), ':', '\\'};
  memcpy(buffer, root, sizeof root);
  return HOST_OK;
}

bool is_directory(const char* name) {
  unsigned attributes;
  // A name that cannot be looked up counts as no directory; the attributes are read only after a
  // success.
  return !_SysGetPathAttr(name, &attributes) && attributes & HOST_ATTR_DIRECTORY;
}

HostError find_file(const char* pattern) {
  HostSearch search;
  _FindRecord found;
  HostError error = _SysFindFirst(&search, pattern, &found);
  // Only the fact of a match matters, so the search is closed at once. A failed one has left
  // nothing to close.
  if (!error) _SysFindClose(search);
  return error;
}

extern "C" HostError _SysGetFullPathname(const char* name, char* buffer, unsigned size) {
  return with_spare_handle([=] { return HostQueryPathInfo(name, HOST_INFO_FULL_NAME, buffer, size); });
}

extern "C" HostError _SysQueryPathInfo(const char* name, _HostFileInfo* result) {
  HostFileInfo info;
  HostError error = query(name, info);
  if (!error) *result = with_one_link(info);
  return error;
}

extern "C" HostError _SysFileExist(const char* name) {
  HostFileInfo info;
  // A file too large for the size field still exists.
  return query_any_size(name, info);
}

extern "C" HostError _SysGetPathAttr(const char* name, unsigned* attributes) {
  HostFileInfo info;
  HostError error = query_any_size(name, info);
  if (!error) *attributes = info.attributes;
  return error;
}

extern "C" HostError _SysSetPathAttr(const char* name, unsigned attributes) {
  HostFileInfo info;
  // The host sets the whole record at once, so the present one is read first and only its
  // attributes are changed. Otherwise the file's times would be overwritten with rubbish.
  if (HostError error = query_any_size(name, info)) return error;
  info.attributes = attributes;
  return HostSetPathInfo(name, HOST_INFO_STANDARD, &info, sizeof info);
}

extern "C" HostError _SysDeleteFile(const char* name) { return HostDelete(name); }
extern "C" HostError _SysForceDelete(const char* name) { return HostForceDelete(name); }
extern "C" HostError _SysMove(const char* old_name, const char* new_name) {
  return HostMove(old_name, new_name);
}

extern "C" HostError _SysCopyFile(const char* source, const char* target, unsigned options) {
  return HostCopy(source, target, options);
}

extern "C" HostError _SysCreateDir(const char* name) { return HostCreateDir(name); }
extern "C" HostError _SysRemoveDir(const char* name) { return HostDeleteDir(name); }
extern "C" HostError _SysSetCurrentDir(const char* name) { return HostSetCurrentDir(name); }
extern "C" HostError _SysGetCurrentDrive(unsigned* drive) { return HostQueryCurrentDrive(drive); }
extern "C" HostError _SysSetDefaultDisk(unsigned drive) { return HostSetDefaultDrive(drive); }

extern "C" HostError _SysGetCurrentDir(char* buffer, unsigned* size) {
  unsigned drive;
  if (HostError error = HostQueryCurrentDrive(&drive)) return error;
  return get_drive_directory(drive, buffer, size);
}

extern "C" HostError _SysFindFirst(HostSearch* search, const char* pattern, _FindRecord* found) {
  HostFindEntry entry;
  HostError error = HostFindFirst(pattern, search, 0, &entry);
  // The caller's record is filled only on success. The search then stays open until the caller
  // passes it to _SysFindClose.
  if (!error) store_found(entry, *found);
  return error;
}

extern "C" HostError _SysFindNext(HostSearch search, _FindRecord* found) {
  HostFindEntry entry;
  HostError error = HostFindNext(search, &entry);
  if (!error) store_found(entry, *found);
  return error;
}

extern "C" HostError _SysFindClose(HostSearch search) { return HostFindClose(search); }

extern "C" HostError _SysSearchPath(unsigned control, const char* list, const char* name, char* buffer,
                                    unsigned size) {
  return HostSearchPath(control, list, name, buffer, size);
}
