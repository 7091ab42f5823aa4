// qelsym FILE: writes FILE.sym.EXE, the symbol file from which tracebacks take function names and source
// lines. They come from the ELF symbol table and from the DWARF line table, versions 2 to 5.
#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "memory/debug/symbol_format.h"

using namespace symbol_format;
using std::string, std::string_view, std::vector;

namespace {

// Turns a linked i386 ELF image into a symbol file made of an MZ header, an LX header, an object
// table and a debug block. main reads the whole input into memory, Elf checks it and keeps its
// sections and executable segments, and symbol_file joins the parts, with function names from
// publics and source lines from LineTables. Cursors and paths are views into the image, so it has
// to outlive them unchanged. Damage that is found ends the program through fail, before the output
// is opened.
[[noreturn]] void fail(const string& reason) {
  fprintf(stderr, "qelsym: %s\n", reason.c_str());
  exit(EXIT_FAILURE);
}

// ---- Reading ELF ----

struct Cursor {
  // The bytes not yet read, which the cursor does not own. Reads go through take, so a bad offset
  // or length ends in fail instead of running past the end.
  string_view rest;

  string_view take(size_t count) {
    if (count > rest.size()) fail("the file is damaged");
    string_view part = rest.substr(0, count);
    rest.remove_prefix(count);
    return part;
  }
  // Counts from the cursor's present position and leaves the cursor itself where it was. Elf::file
  // is not moved after construction, so there the offset is one from the start of the file.
  Cursor from(size_t offset) const {
    Cursor later = *this;
    later.take(offset);
    return later;
  }
  template <class T>
  T read() {
    T value;
    // Copied out, since a value may lie at an address that does not suit its type.
    memcpy(&value, take(sizeof value).data(), sizeof value);
    return value;
  }
  string_view text() {
    // With no terminator left, find gives npos, which is larger than what remains, and take fails.
    string_view part = take(rest.find('\0'));
    take(1);
    return part;
  }
  // Reads a LEB128 number, seven bits a byte with the lowest first: E5 8E 26 gives 624485. Signed,
  // a lone 7F gives -1, as bit 6 of the last byte is spread upwards. Bits beyond 32 are dropped,
  // but their bytes are still consumed.
  uint32_t variable(bool is_signed = false) {
    uint32_t value = 0;
    for (unsigned shift = 0;;) {
      uint8_t byte = read<uint8_t>();
      if (shift < 32) value |= uint32_t(byte & 0x7F) << shift;
      shift += 7;
      if (byte & 0x80) continue;
      return is_signed && byte & 0x40 && shift < 32 ? value | ~0u << shift : value;
    }
  }
};

struct Elf {
  explicit Elf(string_view image) : file{image}, header(Cursor{image}.read<Elf32_Ehdr>()) {
    if (memcmp(header.e_ident, ELFMAG, SELFMAG) || header.e_machine != EM_386 ||
        (header.e_type != ET_EXEC && header.e_type != ET_DYN))
      fail("not a linked i386 program or module");
    for (Cursor table = file.from(header.e_shoff); sections.size() < header.e_shnum;)
      sections.push_back(table.read<Elf32_Shdr>());
    // Objects are the executable load segments in the order of the program headers. An object's
    // number is its index here plus one, which leaves 0 for none.
    Cursor table = file.from(header.e_phoff);
    for (unsigned i = 0; i < header.e_phnum; ++i)
      if (auto segment = table.read<Elf32_Phdr>(); segment.p_type == PT_LOAD && segment.p_flags & PF_X)
        objects.push_back({segment.p_memsz, segment.p_vaddr});
  }

  Cursor contents(const Elf32_Shdr& section) const {
    return {file.from(section.sh_offset).take(section.sh_size)};
  }

  // Empty when it is missing or compressed.
  Cursor section(string_view name) const {
    // Without a valid table of section names nothing can be found, and callers see the same empty
    // cursor as for a missing section.
    if (header.e_shstrndx >= sections.size()) return {};
    for (const Elf32_Shdr& candidate : sections)
      if (contents(sections[header.e_shstrndx]).from(candidate.sh_name).text() == name)
        return candidate.sh_flags & SHF_COMPRESSED ? Cursor{} : contents(candidate);
    return {};
  }

  // 0 for an address outside the code.
  uint16_t object_at(uint32_t address) const {
    for (size_t i = 0; i < objects.size(); ++i)
      if (address - objects[i].base < objects[i].size) return i + 1;
    return 0;
  }

  Cursor file;
  Elf32_Ehdr header;
  vector<Elf32_Shdr> sections;
  vector<Object> objects;
};

// ---- Writing ----

template <class T>
void put(string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void put_name(string& out, string_view name) {
  // The length is stored in one byte, so a longer name is cut to 255 characters.
  name = name.substr(0, UINT8_MAX);
  out += char(name.size());
  out += name;
}

string demangled(string name) {
  // The prefix is tested because the demangler also accepts bare type codes and would turn a C
  // function called i into "int". It gives null for a name it cannot read, which then stays as it
  // is.
  if (char* plain =
          name.starts_with("_Z") ? abi::__cxa_demangle(name.c_str(), nullptr, nullptr, nullptr) : nullptr) {
    name = plain;
    free(plain);
  }
  return name;
}

// Of two names for one address the reader takes the first, and ELF lists the local ones first.
string publics(const Elf& elf) {
  vector<Elf32_Sym> symbols;
  for (Cursor table = elf.section(".symtab"); !table.rest.empty();)
    symbols.push_back(table.read<Elf32_Sym>());
  std::reverse(symbols.begin(), symbols.end());
  Cursor names = elf.section(".strtab");
  string out;
  for (const Elf32_Sym& symbol : symbols) {
    uint16_t object = elf.object_at(symbol.st_value);
    if (!object || ELF32_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF) continue;
    // The object's number counts from 1, its index from 0.
    put(out, Public{symbol.st_value - elf.objects[object - 1].base, object});
    put_name(out, demangled(string(names.from(symbol.st_name).text())));
  }
  return out;
}

// ---- From the DWARF line table to ours ----

class LineTables {
 public:
  explicit LineTables(const Elf& elf) : elf_(elf) {
    // The length does not count itself. Cutting the unit out first lets read_unit leave early
    // without losing the start of the next one.
    for (Cursor units = elf.section(".debug_line"); !units.rest.empty();)
      read_unit({units.take(units.read<uint32_t>())});
  }

  string subsection() const {
    string out;
    put(out, TableHeader{.kind = kFileTable});
    // The size covers the preamble and the names, not the line tables that follow them.
    put(out, uint32_t(kFileTablePreamble + names_.size()));
    return out + string(kFileTablePreamble, '\0') + names_ + tables_;
  }

 private:
  // The numbers in these enums are fixed by DWARF. Members without a value follow on from the one
  // before, so one put in between would shift the rest.
  enum Opcode { kExtended, kCopy, kAdvancePc, kAdvanceLine, kSetFile, kConstAddPc = 8, kFixedAdvancePc };
  enum ExtendedOpcode { kEndSequence = 1, kSetAddress };
  enum Form {
    kData2 = 5,
    kData4,
    kData8,
    kString,
    kBlock,
    kData1 = 11,
    kStrp = 14,
    kUdata,
    kData16 = 30,
    kLineStrp
  };
  static constexpr uint32_t kPathContent = 1;

  struct Steps {
    uint8_t instruction_size;
    int8_t line_base;
    uint8_t line_range, opcode_base;
    string_view operand_counts;
  };

  // Gives the text of a string, and skips anything else.
  string_view field(Cursor& in, uint32_t form) const {
    switch (form) {
      case kString: return in.text();
      case kStrp: return elf_.section(".debug_str").from(in.read<uint32_t>()).text();
      case kLineStrp: return elf_.section(".debug_line_str").from(in.read<uint32_t>()).text();
      case kUdata: in.variable(); return {};
      case kBlock: return in.take(in.variable());
      case kData1: return in.take(1);
      case kData2: return in.take(2);
      case kData4: return in.take(4);
      case kData8: return in.take(8);
      case kData16: return in.take(16);
      // The size of an unknown form is unknown too, so nothing after it could be read.
      default: fail("the line table has a form that is not known");
    }
  }

  // A list of directories or files as version 5 has them.
  vector<string_view> described_paths(Cursor& in) const {
    vector<std::pair<uint32_t, uint32_t>> layout(in.read<uint8_t>());
    for (auto& [content, form] : layout) {
      content = in.variable();
      form = in.variable();
    }
    vector<string_view> paths;
    // With an empty layout the entries take no bytes, and a huge count would spin without ever
    // reaching the end of the data.
    for (uint32_t count = in.variable(); count && !layout.empty(); --count)
      for (auto [content, form] : layout)
        if (string_view text = field(in, form); content == kPathContent) paths.push_back(text);
    return paths;
  }

  vector<string_view> file_paths(Cursor& in, unsigned version) const {
    if (version >= 5) {
      // The directories come first and are read just to get past them.
      described_paths(in);
      return described_paths(in);
    }
    while (!in.text().empty()) continue;
    // Before version 5 files are numbered from 1, so an empty path fills place 0 and the file
    // register can be used as the index in either case.
    vector<string_view> paths(1);
    for (string_view path; !(path = in.text()).empty(); paths.push_back(path))
      for (int directory_time_size = 0; directory_time_size < 3; ++directory_time_size) in.variable();
    return paths;
  }

  uint16_t number_of(string_view path) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole path. Files
    // of the same name in different directories share one number.
    string_view name = path.substr(path.rfind('/') + 1);
    auto [entry, is_new] = file_numbers_.try_emplace(name, file_numbers_.size() + 1);
    if (is_new) put_name(names_, name);
    // Numbers start at 1; 0 stands for no file, also for those past what 16 bits hold.
    return entry->second <= UINT16_MAX ? entry->second : 0;
  }

  void read_unit(Cursor unit) {
    unsigned version = unit.read<uint16_t>();
    if (version < 2 || version > 5) return;
    if (version >= 5) unit.take(2);  // the sizes of an address and a selector
    // Taking the header by its length leaves unit at the first opcode, whatever fields at the
    // header's end stay unread.
    Cursor header = {unit.take(unit.read<uint32_t>())};
    Steps steps = {header.read<uint8_t>()};
    header.take(version >= 4 ? 2 : 1);  // operations in an instruction, and whether rows are statements
    steps.line_base = header.read<int8_t>();
    // This is a divisor in read_sequence, so a unit that has 0 here gets no sequences read.
    steps.line_range = header.read<uint8_t>();
    steps.opcode_base = header.read<uint8_t>();
    // An opcode_base of 13 gives 12 counts. A base of 0 becomes a huge size, which take refuses.
    steps.operand_counts = header.take(steps.opcode_base - 1);
    vector<uint16_t> files;
    for (string_view path : file_paths(header, version)) files.push_back(number_of(path));
    while (steps.line_range && !unit.rest.empty()) read_sequence(unit, steps, files);
  }

  void read_sequence(Cursor& in, const Steps& steps, const vector<uint16_t>& files) {
    uint32_t address = 0, line = 1, file = 1;
    vector<LineEntry> rows;
    auto advance = [&](uint32_t instructions) { address += instructions * steps.instruction_size; };
    auto add_row = [&] {
      LineEntry row = {uint16_t(line <= UINT16_MAX ? line : 0),
                       file < files.size() ? files[file] : uint16_t{0}, address};
      if (!rows.empty() && rows.back().offset == address) rows.pop_back();
      if (rows.empty() || rows.back().line != row.line || rows.back().file != row.file) rows.push_back(row);
    };
    for (;;) {
      uint8_t opcode = in.read<uint8_t>();
      // Tested before the standard opcodes, because a low opcode_base gives some of their numbers
      // to this kind. With a base of 13, a line_base of -5 and a line_range of 14, opcode 75 is 62
      // past the base: 4 instructions and 1 line forward.
      if (opcode >= steps.opcode_base) {
        advance((opcode - steps.opcode_base) / steps.line_range);
        line += steps.line_base + (opcode - steps.opcode_base) % steps.line_range;
        add_row();
        continue;
      }
      switch (opcode) {
        case kExtended: {
          // Taken whole by its length, so an extended operation that is not handled here is
          // skipped.
          Cursor operation = {in.take(in.variable())};
          uint8_t extended = operation.read<uint8_t>();
          if (extended == kSetAddress) address = operation.read<uint32_t>();
          if (extended == kEndSequence) return add_tables(rows, address);
          break;
        }
        case kCopy: add_row(); break;
        case kAdvancePc: advance(in.variable()); break;
        case kAdvanceLine: line += in.variable(true); break;
        case kSetFile: file = in.variable(); break;
        // Moves the address as opcode 255 would, but adds no row: (255 - 13) / 14 is 17
        // instructions.
        case kConstAddPc: advance((UINT8_MAX - steps.opcode_base) / steps.line_range); break;
        // A plain 16-bit number of bytes, not scaled by the instruction size.
        case kFixedAdvancePc: address += in.read<uint16_t>(); break;
        default:
          // The header says how many operands such an opcode has, so it can be passed over without
          // being understood.
          for (uint8_t count = steps.operand_counts[opcode - 1]; count; --count) in.variable();
      }
    }
  }

  // Only return addresses are looked up, and each belongs to the instruction before it: hence the base of 1.
  // A last entry without a line keeps a table from covering what follows it.
  void add_tables(const vector<LineEntry>& rows, uint32_t end) {
    constexpr uint32_t kBase = 1;
    // The 16-bit count includes the closing entry, which leaves 65534 rows. A sequence of 70000
    // becomes tables of 65534 and 4466.
    constexpr size_t kMostRows = UINT16_MAX - 1;
    // Code that the linker has dropped is left at address 0.
    uint16_t object = !rows.empty() && rows[0].offset ? elf_.object_at(rows[0].offset) : 0;
    for (size_t first = 0; object && first < rows.size(); first += kMostRows) {
      size_t last = std::min(first + kMostRows, rows.size());
      put(tables_, TableHeader{.kind = kLineTable, .count = uint16_t(last - first + 1), .object = object});
      put(tables_, kBase);
      for (size_t i = first; i < last; ++i) put(tables_, rows[i]);
      // A table that is continued closes where the next one begins, the last one where the
      // sequence ends.
      put(tables_, LineEntry{.offset = last < rows.size() ? rows[last].offset : end});
    }
  }

  const Elf& elf_;
  std::map<string_view, size_t> file_numbers_;
  string names_, tables_;
};

// Everything is one module, which the reader then reads only once. The directory comes last, so that a file
// that was cut short is not used at all.
string debug_information(const Elf& elf) {
  string module, body, entries;
  put(module, ModuleRecord{});
  auto add = [&](SubsectionType type, const string& contents) {
    // Offsets count from the start of the debug header, so the entry is made before the contents
    // lengthen body.
    put(entries,
        DirectoryEntry{type, 0, 1, uint32_t(sizeof(DebugHeader) + body.size()), uint32_t(contents.size())});
    body += contents;
  };
  add(kModule, module);
  add(kPublics, publics(elf));
  add(kLines, LineTables(elf).subsection());

  string out;
  put(out, DebugHeader{.maker = {'Q', 'E'}, .directory = uint32_t(sizeof(DebugHeader) + body.size())});
  out += body;
  put(out, Directory{.count = uint32_t(entries.size() / sizeof(DirectoryEntry))});
  return out + entries;
}

// The build identity from the linker's note, and its address, where the reader finds the loaded module's.
void identify(const Elf& elf, LxHeader& header) {
  // The size includes the terminating zero, as the owner's length in a note does.
  constexpr string_view kOwner = {"GNU", sizeof "GNU"};
  auto padded = [](uint32_t size) { return (size + 3) & ~3u; };  // each part of a note fills whole words
  for (const Elf32_Shdr& section : elf.sections) {
    if (section.sh_type != SHT_NOTE || !(section.sh_flags & SHF_ALLOC)) continue;
    string_view notes = elf.contents(section).rest;
    // A note whose last part the linker left unpadded still ends within the section.
    auto take = [&](uint32_t size) {
      // substr gives less when the section ends early; the comparison with n_descsz below catches
      // that.
      string_view part = notes.substr(0, size);
      notes.remove_prefix(std::min<size_t>(padded(size), notes.size()));
      return part;
    };
    while (notes.size() >= sizeof(Elf32_Nhdr)) {
      Elf32_Nhdr note;
      memcpy(&note, take(sizeof note).data(), sizeof note);
      string_view owner = take(note.n_namesz);
      // Worked out after the owner is taken and before the description is. In a section of 36
      // bytes, a header of 12 and an owner of 4 leave 20, so the description is at sh_addr + 16.
      uint32_t address = section.sh_addr + (section.sh_size - notes.size());
      string_view description = take(note.n_descsz);
      if (note.n_type != NT_GNU_BUILD_ID || owner != kOwner || description.size() != note.n_descsz ||
          description.empty() || description.size() > sizeof header.identity)
        continue;
      header.identity_address = address;
      header.identity_size = description.size();
      memcpy(header.identity, description.data(), description.size());
      return;
    }
  }
}

string symbol_file(const Elf& elf) {
  uint32_t count = elf.objects.size();
  string out;
  put(out, MzHeader{.lx_header = sizeof(MzHeader)});
  // The object table's place counts from this header, the debug block's from the start of the
  // file.
  LxHeader header = {.objects = sizeof(LxHeader),
                     .object_count = count,
                     .debug_header = uint32_t(sizeof(MzHeader) + sizeof(LxHeader) + count * sizeof(Object))};
  // Must come before the header is written, since put copies its bytes.
  identify(elf, header);
  put(out, header);
  for (const Object& object : elf.objects) put(out, object);
  return out + debug_information(elf);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) fail("usage: qelsym FILE");
  string name = argv[1];
  // Read through the stream, which turns a failure into its state; its buffer alone throws, as for a folder.
  std::ifstream in(name, std::ios::binary);
  string image;
  char piece[1 << 16];
  while (in.read(piece, sizeof piece) || in.gcount()) image.append(piece, in.gcount());
  // The loop also ends on a read error; reaching the end of the file is what shows that the image
  // is complete.
  if (!in.eof()) fail("cannot read " + name);
  string symbols = symbol_file(Elf(image));
  name += ".sym.EXE";
  // Flushed before the test, so that a failure to write buffered data is noticed as well.
  if (!(std::ofstream(name, std::ios::binary) << symbols << std::flush)) fail("cannot write " + name);
}
