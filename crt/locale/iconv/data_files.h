// Where the files of code-set conversion are, and the text files among them.
#pragma once

#include "core/local.h"
#include "locale/bounded_text.h"
#include "locale/locpath.h"

constexpr size_t kMaxConverterPath = 256;
using ConverterPath = BoundedText<kMaxConverterPath>;

// Whether a name from outside stays in the directory that it is appended to.
inline bool is_plain_name(const char* name) { return !strpbrk(name, "\\/:"); }

// Whether an upper-cased name is "UCS-2" or begins with one of its aliases. May change errno.
bool is_ucs2_name(const char* name);

// The file that the list in directory + folder names for a conversion, or an empty path.
ConverterPath listed_file(Text directory, const char* folder, const char* conversion);
