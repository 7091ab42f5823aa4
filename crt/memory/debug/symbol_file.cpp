/*
 * Opens the symbol file of a loaded module, checks that the two belong together, and hands out its
 * subsections from a private heap. select comes first: it reads the headers, the object table and
 * the directory, then builds for each subsection type an index from module number to directory
 * entry. Later lookups go through these indexes and keep the latest subsection of a type in
 * memory. A file that fails a check stays open but unusable, so asking for it again is cheap.
 */
#include "memory/debug/symbol_file.h"

#include <qel/sys.h>

#include "format/strings.h"
#include "memory/builtin_heaps.h"
#include "memory/debug/traceback.h"

using namespace symbol_format;

namespace {

constexpr size_t kHeapStep = 0x10000;

void* _linenum_heap_getmore(_Heap, size_t* size, int* clean) {
  return commit_for_heap(size, clean, kHeapStep, 0);
}
void _linenum_heap_release(_Heap, void* memory, size_t) { _SysFreeMem(memory); }

_Heap reader_heap() {
  // The heap begins in static storage and grows through the callbacks. After a failed creation
  // `heap` is still null, and the next call tries again.
  alignas(16) static char first_memory[_HEAP_MIN_SIZE + kHeapStep];
  static _Heap heap;
  if (!heap)
    heap = _ucreate(first_memory, sizeof first_memory, true, _HEAP_REGULAR, _linenum_heap_getmore,
                    _linenum_heap_release);
  return heap;
}

template <size_t N>
bool same(const char (&a)[N], const char (&b)[N]) {
  return memcmp(a, b, N) == 0;
}

}  // namespace

// Frees before it allocates, so old and new contents need no room together. On failure the size is
// 0, which makes a request for 0 bytes succeed even without a pointer.
bool ReaderBuffer::resize(size_t new_size) {
  _ufree(data);
  data = reader_heap() ? static_cast<char*>(_umalloc(reader_heap(), new_size)) : nullptr;
  size = data ? new_size : 0;
  return size == new_size;
}

bool SymbolFile::read(uint64_t offset, void* data, size_t size) {
  unsigned position, count;
  // The sum is 64 bits wide, so a large offset from the file cannot wrap around and pass. A short
  // read counts as a failure.
  return offset + size <= min<unsigned>(file_size_, INT32_MAX) &&
         _SysSetFilePtr(handle_, offset, HOST_FROM_START, &position) == HOST_OK &&
         _SysReadFile(handle_, data, size, &count) == HOST_OK && count == size;
}

bool SymbolFile::read(uint64_t offset, ReaderBuffer& buffer, uint64_t size) {
  // The size is tested before it narrows to size_t: 0x10000000 objects of 24 bytes make
  // 0x180000000, which 32 bits would cut to 0x80000000.
  return size <= file_size_ && buffer.resize(size) && read(offset, buffer.data, size);
}

void SymbolFile::close() {
  if (open_) _SysCloseFile(handle_);
  open_ = usable_ = false;
  identity_ = {};
  // Agrees with what serves_module says of an empty identity. A file refused before its identity
  // was read thus still matches in select and is not opened again.
  served_ = true;
  file_names.resize(0);
}

bool SymbolFile::select(const char* module_name, uintptr_t base) {
  constexpr char kExtension[] = ".EXE";
  // Another build of the module may have been loaded in the place of the one that the file was read, or
  // refused, for.
  if (open_ && base == base_ && strcmp(module_name, module_name_) == 0 && serves_module(identity_) == served_)
    return usable_;
  close();

  size_t length = strlen(module_name);
  char path[kNameSize + sizeof kExtension];
  // "FOO" becomes "FOO.EXE", terminator included. The name and its own terminator must fit in
  // kNameSize.
  memcpy(copy_units(path, module_name, length) + length, kExtension, sizeof kExtension);
  unsigned action;
  if (_SysOpenFile(HOST_OPEN_IF_EXISTS, HOST_ACCESS_READ | HOST_DENY_NONE | HOST_NO_INHERIT, 0, path,
                   &handle_, &action))
    return false;
  open_ = true;
  // Needed before _symtab_open, because serves_module adds base_ to the identity's address.
  base_ = base;
  copy_units(module_name_, module_name, length + 1);
  return usable_ = _symtab_open();
}

bool SymbolFile::_symtab_open() {
  MzHeader mz;
  LxHeader lx;
  // The order matters: read checks against file_size_, and the identity is stored before it is
  // judged, so that select can compare a refused file too.
  if (_SysGetFileSize(handle_, &file_size_) || !read(0, &mz, sizeof mz) || !same(mz.tag, MzHeader().tag) ||
      !read(mz.lx_header, &lx, sizeof lx) || !same(lx.tag, LxHeader().tag) ||
      !(served_ = serves_module(identity_ = Identity::of(lx))) ||
      !read(uint64_t{mz.lx_header} + lx.objects, objects_, uint64_t{lx.object_count} * sizeof(Object)))
    return false;
  debug_start_ = lx.debug_header;
  return debug_start_ && read_directory() && _symtab_index();
}

// Another build of the module, or another module of its name, would have its functions and lines printed.
bool SymbolFile::serves_module(const Identity& identity) const {
  if (!identity.size) return true;
  if (identity.size > sizeof identity.bytes) return false;
  // The address comes from the file and may point anywhere, so it is probed before memcmp touches
  // it.
  auto* carried = reinterpret_cast<const void*>(base_ + identity.address);
  return _probe_read(carried, identity.size) && memcmp(carried, identity.bytes, identity.size) == 0;
}

SymbolFile::Identity SymbolFile::Identity::of(const LxHeader& lx) {
  Identity identity = {lx.identity_address, lx.identity_size};
  memcpy(identity.bytes, lx.identity, sizeof identity.bytes);
  return identity;
}

bool SymbolFile::read_directory() {
  DebugHeader header;
  if (!read(debug_start_, &header, sizeof header) || !same(header.version, DebugHeader().version))
    return false;
  uint64_t start = uint64_t{debug_start_} + header.directory;
  Directory directory;
  if (!read(start, &directory, sizeof directory)) return false;
  // The sizes that the file states must cover what is read here: 3 entries need 8 + 3 * 12 = 44
  // bytes, and the claimed end must lie within the file.
  uint64_t claimed = directory.header_size + uint64_t{directory.entry_size} * directory.count;
  uint64_t entries = uint64_t{directory.count} * sizeof(DirectoryEntry);
  return claimed >= sizeof directory + entries && start + claimed <= file_size_ &&
         read(start + sizeof directory, directory_, entries);
}

bool SymbolFile::_symtab_index() {
  auto *first = at<const DirectoryEntry>(directory_.data, 0),
       *end = at<const DirectoryEntry>(directory_.data, directory_.size);
  last_module_ = 0;
  for (auto* entry = first; entry != end; ++entry) last_module_ = max<unsigned>(last_module_, entry->module);

  Subsections* const all[] = {&modules_, &publics_, &lines_};
  for (Subsections* subsections : all) {
    // An entry held from the previous file pointed into the old directory, and a new entry at the
    // same address would pass for it.
    subsections->held = nullptr;
    // Modules count from 1, so slot 0 is spare. A module number has 16 bits, which limits the
    // index to 65536 pointers.
    if (!subsections->index.resize((last_module_ + 1) * sizeof first)) return false;
    fill_bytes(subsections->index.data, 0, subsections->index.size);
  }
  uint64_t claimed = 0;
  for (auto* entry = first; entry != end; ++entry)
    if (Subsections* subsections = subsections_of(entry->type)) {
      // If a module has two entries of one type, the later one wins, though both count towards
      // `claimed`.
      at<const DirectoryEntry*>(subsections->index.data, 0)[entry->module] = entry;
      claimed += entry->size;
    }
  // The subsections lie side by side. Had they more bytes than the file, some would overlap, and then each
  // lookup could read the same bytes again for every module of tens of thousands.
  return last_module_ > 0 && claimed <= file_size_;
}

SymbolFile::Subsections* SymbolFile::subsections_of(SubsectionType type) {
  switch (type) {
    case kModule: return &modules_;
    case kPublics: return &publics_;
    case kLines: return &lines_;
    default: return nullptr;
  }
}

const Object* SymbolFile::object(unsigned number) const {
  // Number 0 wraps to the largest unsigned value and fails the same test as a number past the end.
  return number - 1 < objects_.size / sizeof(Object) ? at<Object>(objects_.data, 0) + (number - 1) : nullptr;
}

bool SymbolFile::_symtab_read_subsection(SubsectionType type, unsigned module, Bytes& bytes) {
  auto& [index, contents, held] = *subsections_of(type);
  // The index has last_module_ + 1 slots, so the caller keeps `module` within last_module().
  const DirectoryEntry* entry = at<const DirectoryEntry*>(index.data, 0)[module];
  if (entry && entry != held) {
    // A failed read has already destroyed the old contents, so nothing may count as held
    // afterwards.
    held = read(uint64_t{debug_start_} + entry->offset, contents, entry->size) ? entry : nullptr;
    if (!held) return false;
  }
  bytes = entry ? contents.bytes() : Bytes{};
  return true;
}
