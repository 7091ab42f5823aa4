// The layout of a symbol file, for the reader and for tools/qelsym. All numbers are little-endian.
//
//   MzHeader -> LxHeader -> the object table: the stretches of addresses that the module was linked for
//                        -> DebugHeader -> Directory, DirectoryEntry... -> the subsections
//
// Objects, modules (units of compilation) and source files are numbered from 1.
#pragma once

#include <stdint.h>

namespace symbol_format {

struct MzHeader {
  char tag[2] = {'M', 'Z'};
  uint8_t unused[58];
  uint32_t lx_header;
};

struct LxHeader {
  char tag[2] = {'L', 'X'};
  uint8_t unused[62];
  uint32_t objects;  // from this header
  uint32_t object_count;
  uint8_t unused_too[80];
  uint32_t debug_header;  // 0 for none
  // The linker's identity of the module, which a file serves alone, and where the loaded module holds it. A
  // size of 0 names none, and such a file is taken for any module of its name.
  uint32_t identity_address;
  uint8_t identity_size;
  uint8_t identity[32];
  uint8_t rest[3];
};
static_assert(sizeof(MzHeader) == 64 && sizeof(LxHeader) == 196);

struct Object {
  uint32_t size, base;
  uint8_t unused[16];
};

// From here on, offsets count from this header.
struct DebugHeader {
  char maker[2];
  char version[2] = {'0', '4'};
  uint32_t directory;
};

enum SubsectionType : uint8_t { kModule = 1, kPublics = 2, kLines = 11 };

struct DirectoryEntry {
  SubsectionType type;
  uint8_t unused;
  uint16_t module;
  uint32_t offset, size;
};

struct Directory {
  uint16_t header_size = 8, entry_size = sizeof(DirectoryEntry);
  uint32_t count;
};

// ---- kModule ----

struct ModuleRecord {
  uint8_t unused[16];
  char tag[2] = {'H', 'L'};
  uint8_t unused_too;
  uint8_t version = 4;  // of the line tables
};

// ---- kPublics: each of these is followed by a name, which is a length byte and that many characters ----

struct Public {
  uint32_t offset;
  uint16_t object, type;
};

// ---- kLines: a sequence of tables ----

enum TableKind : uint8_t { kLineTable = 0, kFileTable = 3, kOtherTable = 4 };

// In a table of kind kOtherTable, `count` entries of 8 bytes follow directly.
struct TableHeader {
  uint16_t unused;
  TableKind kind;
  uint8_t unused_too;
  uint16_t count, object;
};

// A kLineTable goes on with a 32-bit base and these. An entry holds from its address up to the next one's.
struct LineEntry {
  uint16_t line, file;  // 0 for none
  uint32_t offset;      // from the base
};

constexpr uint32_t kLastEntrySpan = 48;

// A kFileTable goes on with a 32-bit size, which counts these unused bytes and the names after them.
constexpr uint32_t kFileTablePreamble = 12;

}  // namespace symbol_format
