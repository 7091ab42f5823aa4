// An open symbol file. No count, size or offset in it is trusted.
//
// The reader is called in the middle of a report, when any heap may be damaged and any stream locked. So it
// has a heap of its own, and reads through a bare handle.
#pragma once

#include <qel/host.h>
#include <string.h>

#include "memory/debug/symbol_format.h"

// What is left to read of a piece of the file.
struct Bytes {
  const char* next;
  size_t size;

  // As many of the next `count` bytes as there are.
  Bytes take(size_t count) {
    Bytes part = {next, min(count, size)};
    next += part.size;
    size -= part.size;
    return part;
  }

  template <class T>
  bool read(T& value) {
    if (size < sizeof value) return false;
    memcpy(&value, take(sizeof value).next, sizeof value);
    return true;
  }

  // A length byte and that many characters.
  bool read_name(Bytes& name) {
    uint8_t length;
    return read(length) && (name = take(length)).size == length;
  }
};

// Memory from the reader's heap.
struct ReaderBuffer {
  char* data;
  size_t size;

  // The contents are lost.
  bool resize(size_t new_size);
  Bytes bytes() const { return {data, size}; }
};

class SymbolFile {
 public:
  // Does nothing if this is the file that is open. False when it is missing or of no use.
  bool select(const char* module_name, uintptr_t base);

  // Null when there is no such object.
  const symbol_format::Object* object(unsigned number) const;
  unsigned last_module() const { return last_module_; }

  // Empty when the module has none of this type. False when it cannot be read. The bytes stay until another
  // module's subsection of the same type is read.
  bool _symtab_read_subsection(symbol_format::SubsectionType type, unsigned module, Bytes& bytes);

  ReaderBuffer file_names;  // of the latest table of them

  static constexpr size_t kNameSize = 1024;

 private:
  struct Subsections {
    ReaderBuffer index;  // for each module, its directory entry or null
    ReaderBuffer contents;
    const symbol_format::DirectoryEntry* held;
  };

  // The linker's identity of a module as a symbol file carries it, and where the loaded module holds it.
  struct Identity {
    uint32_t address;
    uint8_t size;
    uint8_t bytes[sizeof symbol_format::LxHeader::identity];

    static Identity of(const symbol_format::LxHeader& lx);
  };

  void close();
  bool _symtab_open();
  bool serves_module(const Identity& identity) const;
  bool read_directory();
  bool _symtab_index();
  Subsections* subsections_of(symbol_format::SubsectionType type);

  bool read(uint64_t offset, void* data, size_t size);
  bool read(uint64_t offset, ReaderBuffer& buffer, uint64_t size);

  char module_name_[kNameSize];
  uintptr_t base_;
  bool open_, usable_;
  HostHandle handle_;
  Identity identity_;  // none until the file's header has been read
  bool served_;        // whether the module carried the identity then
  unsigned file_size_, debug_start_, last_module_;
  ReaderBuffer objects_, directory_;
  Subsections modules_, publics_, lines_;
};
