#include "memory/debug/symbols.h"

#include <stdio.h>

#include "format/strings.h"
#include "io/stream.h"
#include "memory/debug/symbol_file.h"

using namespace symbol_format;

namespace {

SymbolFile file;

// An address as the linker saw it.
struct Target {
  uint32_t address;
  unsigned object;
  uint32_t offset;  // within the object
};

// `base` is how far the module was moved when it was loaded.
HostError _SysQueryModuleFromAddress(const void* address, char* name, size_t size, uintptr_t* base) {
  unsigned offset = 0;
  HostError error = HostQueryModuleFromAddress(address, name, size, &offset);
  *base = reinterpret_cast<uintptr_t>(address) - offset;
  return error;
}

bool find_object(Target& target) {
  for (target.object = 1; const Object* object = file.object(target.object); ++target.object) {
    target.offset = target.address - object->base;
    if (target.address >= object->base && target.offset < object->size) return true;
  }
  return false;
}

void store(CodePlace::Name& to, Bytes name) { copy_units(to, name.next, name.size)[name.size] = '\0'; }

bool find_symbol(const Target& target, CodePlace& place) {
  bool found = false;
  for (unsigned module = 1; module <= file.last_module(); ++module) {
    Bytes publics, name;
    if (!file._symtab_read_subsection(kPublics, module, publics)) return false;
    for (Public symbol; publics.read(symbol) && publics.read_name(name);) {
      if (symbol.object != target.object || symbol.offset > target.offset) continue;
      if (found && target.offset - symbol.offset >= place.displacement) continue;
      found = true;
      place.displacement = target.offset - symbol.offset;
      store(place.name, name);
    }
  }
  return found;
}

// The warning goes to stdout, whose lock may never come free: its holder may be this very thread, whose
// damaged heap an allocation of setvbuf's has found, or one that waits for the heap that this thread is
// dumping. So the lock is waited for only a little, and without it the warning is left out. The caller's walk
// lock holds the end of the process back.
void warn_of_incomplete_table() {
  constexpr long kPatienceMs = 50;
  static constexpr char kWarning[] = "        *** Incomplete Line Number Table ***\n";
  FILE* stream = stdout;
  stream->orient_bytes();
  if (take_slot(stream->lock, kPatienceMs)) return;
  if (FileLock file(stream); file) _write_fmt_stream(kWarning, stream, sizeof kWarning - 1);
  release_slot(stream->lock);
}

// Gives the entry that covers the target, or one with line 0.
LineEntry search_line_table(Bytes& tables, const TableHeader& header, uint32_t base, const Target& target) {
  Bytes entries = tables.take(header.count * sizeof(LineEntry));
  bool incomplete = entries.size < header.count * sizeof(LineEntry) && entries.size % sizeof(LineEntry) == 0;
  LineEntry entry, next;
  for (bool more = header.object == target.object && entries.read(next); more;) {
    entry = next;
    more = entries.read(next);
    uint32_t start = base + entry.offset, end = more ? base + next.offset : start + kLastEntrySpan;
    if (target.address >= start && target.address < end) return entry;
  }
  if (incomplete) warn_of_incomplete_table();
  return {};
}

void keep_file_names(Bytes& tables, uint32_t size) {
  tables.take(kFileTablePreamble);
  size -= min(size, kFileTablePreamble);
  Bytes names = tables.take(size <= tables.size ? size : 0);
  if (file.file_names.resize(names.size)) memcpy(file.file_names.data, names.next, names.size);
}

// Takes one table from `tables`, or all that is left when there is no sense in it.
LineEntry _symtab_linenum(Bytes& tables, const Target& target) {
  TableHeader header;
  uint32_t word;
  bool readable = tables.read(header);
  if (readable && header.kind == kLineTable && tables.read(word))
    return search_line_table(tables, header, word, target);
  if (readable && header.kind == kFileTable && tables.read(word))
    keep_file_names(tables, word);
  else if (readable && header.kind == kOtherTable)
    tables.take(header.count * sizeof(LineEntry));
  else
    tables = {};
  return {};
}

Bytes file_name(unsigned number) {
  Bytes names = file.file_names.bytes(), name = {};
  for (; number; --number)
    if (!names.read_name(name)) return {};
  return name;
}

bool has_known_version(Bytes module) {
  constexpr ModuleRecord kKnown = {};
  ModuleRecord record;
  return module.read(record) && memcmp(record.tag, kKnown.tag, sizeof record.tag) == 0 &&
         record.version == kKnown.version;
}

// A place may well have no line. False only when the file cannot be read.
bool _symtab_find_line(const Target& target, CodePlace& place) {
  LineEntry found = {};
  for (unsigned module = 1; module <= file.last_module() && !found.line; ++module) {
    Bytes record, tables;
    if (!file._symtab_read_subsection(kModule, module, record) ||
        !file._symtab_read_subsection(kLines, module, tables))
      return false;
    if (!has_known_version(record)) continue;
    while (tables.size && !found.line) found = _symtab_linenum(tables, target);
  }
  place.line = found.line;
  store(place.file, file_name(found.line ? found.file : 0));
  return true;
}

}  // namespace

bool _symtab_lookup(const void* address, CodePlace& place) {
  char module_name[SymbolFile::kNameSize];
  uintptr_t base;
  if (_SysQueryModuleFromAddress(address, module_name, sizeof module_name, &base)) return false;
  Target target = {reinterpret_cast<uintptr_t>(address) - base};
  return file.select(module_name, base) && find_object(target) && find_symbol(target, place) &&
         _symtab_find_line(target, place);
}
