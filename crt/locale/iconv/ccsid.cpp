// Code-set names and their numeric identifiers. The file holds a header, the records in order of identifier,
// and the records in order of name.
#include <fcntl.h>
#include <iconv.h>
#include <io.h>
#include <stdlib.h>

#include "core/anchor.h"
#include "core/guard.h"
#include "core/lock.h"
#include "locale/iconv/data_files.h"

namespace {

struct CcsidRecord {
  char name[12];
  CCSID id;
};

struct CcsidHeader {
  char unused[24];
  uint32_t by_name_count, by_id_count;
};

// Guarded by the anchor's console lock.
CcsidHeader header;
CcsidRecord* records;

void ccsid_close() {
  ScopedLock lock(anchor.console_lock, "ccsid_close");
  if (!lock) return;
  free(records);
  records = nullptr;
}

// The counts are believed only as far as the file bears them out.
CcsidRecord* read_records(int file) {
  uint64_t count = uint64_t(header.by_id_count) + header.by_name_count;
  if (int64_t(sizeof header + count * sizeof(CcsidRecord)) > _filelength(file)) return nullptr;
  int size = count * sizeof(CcsidRecord);
  auto* table = static_cast<CcsidRecord*>(allocate_for_good(size));
  if (!table || _read(file, table, size) != size) {
    free(table);
    return nullptr;
  }
  for (CcsidRecord* record = table; record < table + count; ++record)
    record->name[sizeof record->name - 1] = '\0';
  return table;
}

// The first file that has a header decides.
void load_records() {
  Directories directories(Directories::kLocpathOnly);
  bool found = false;
  for (Text directory; !found && directories.next(directory);) {
    BoundedText<_MAX_PATH> path(directory, "\\iconv\\ccsid.tbl");
    int file = path.fits() ? _open(path, O_RDONLY | O_BINARY | O_NOINHERIT) : -1;
    if (file < 0) continue;
    found = _read(file, &header, sizeof header) == sizeof header;
    if (found) records = read_records(file);
    _close(file);
  }
  if (records) _atexit(ccsid_close, nullptr);
}

bool have_records() {
  if (!records) load_records();
  return records;
}

int compare_name(const void* name, const void* record) {
  return stricmp(static_cast<const char*>(name), static_cast<const CcsidRecord*>(record)->name);
}

int compare_id(const void* key, const void* record) {
  CCSID id = *static_cast<const CCSID*>(key), other = static_cast<const CcsidRecord*>(record)->id;
  return (id > other) - (id < other);
}

}  // namespace

extern "C" CCSID cstoccsid(const char* name) {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "cstoccsid");
  lock.require(__LINE__);
  if (!have_records()) return 0;
  void* found =
      bsearch(name, records + header.by_id_count, header.by_name_count, sizeof *records, compare_name);
  return found ? static_cast<CcsidRecord*>(found)->id : 0;
}

extern "C" char* ccsidtocs(CCSID id) {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "ccsidtocs");
  lock.require(__LINE__);
  if (!have_records()) return nullptr;
  auto* found =
      static_cast<CcsidRecord*>(bsearch(&id, records, header.by_id_count, sizeof *records, compare_id));
  void* copy = found ? malloc(sizeof found->name) : nullptr;
  return copy ? static_cast<char*>(memcpy(copy, found->name, sizeof found->name)) : nullptr;
}
