// From a code address to a function and a source line.
#pragma once

struct CodePlace {
  using Name = char[UINT8_MAX + 1];

  Name name;  // of the nearest symbol below
  size_t displacement;
  Name file;  // empty when the line is not known
  unsigned line;
};

// False when the module's symbol file is missing, damaged, or silent about the address. The caller holds the
// heap-walk lock, which guards the open file.
bool _symtab_lookup(const void* address, CodePlace& place);
