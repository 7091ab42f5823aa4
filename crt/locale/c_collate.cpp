// The C locale's collation: by value.
#include "format/strings.h"
#include "locale/c_locale.h"
#include "locale/regex/methods.h"

namespace {

struct ByteOrder {
  constexpr ByteOrder() {
    for (size_t i = 0; i < count_of(of); ++i) of[i] = i;
  }
  unsigned short of[256] = {};
};
constexpr ByteOrder kByteOrder;

template <class Char>
size_t transform(const CollateObject*, Char* to, const Char* from, size_t size, int*) {
  if (to && size) copy_padded(to, from, size - 1)[size - 1] = 0;
  return length_of(from);
}

}  // namespace

constexpr CollateObject c_collate = {
    .header = LOADABLE_OBJECT_HEADER(OBJECT_COLLATE),
    .strcoll = [](const CollateObject*, const char* a, const char* b,
                  int*) { return a == b ? 0 : strcmp(a, b); },
    .strxfrm = transform<char>,
    .wcscoll = [](const CollateObject*, const wchar_t* a, const wchar_t* b,
                  int*) { return a == b ? 0 : wcscmp(a, b); },
    .wcsxfrm = transform<wchar_t>,
    .regcomp = c_regcomp,
    .regerror = c_regerror,
    .regexec = c_regexec,
    .regfree = c_regfree,
    .init = copy_nothing,
    .unused = 1,
    .max_character = 0xFF,
    .max_weight = 0xFF,
    .orders = kByteOrder.of,
    .order_count = count_of(kByteOrder.of),
};
