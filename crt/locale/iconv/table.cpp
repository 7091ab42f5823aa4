// Converters that map each byte to one byte, by a table read from a file.
#include <stdlib.h>

#include "locale/iconv/converter.h"

namespace {

constexpr char kPlain = 's', kWithOptions = '2';

// The layout is the file's format, since the struct is read in one piece: 32 bytes of options,
// then the map.
struct TableFile {
  char kind;
  uint8_t checks, invalid;                   // a byte that maps to `invalid` cannot be converted
  uint8_t substitutes, substitute, trigger;  // one that maps to `trigger` becomes `substitute`
  uint8_t unused[26];
  uint8_t map[256];
};

struct TableConverter : ConverterObject {
  TableFile table;
};
static_assert(sizeof(TableConverter) == 316);

// Each byte stands alone, so a call without input has no state to reset. Without kOptions the
// tests for invalid and substituted bytes drop out.
template <bool kOptions>
size_t convert(iconv_t self, char** input, size_t* input_left, char** output, size_t* output_left) {
  if (!is_converter(self)) return fail(ERT_BADHANDLE, kConversionFailed);
  if (!input || !*input) return 0;
  const TableFile& table = static_cast<TableConverter*>(self)->table;
  auto is_invalid = [&](uint8_t byte) {
    return kOptions && table.checks && table.map[byte] == table.invalid;
  };

  const char* from = *input;
  char* to = *output;
  size_t done = 0, substitutions = 0;
  // The smaller count bounds both buffers: 5 valid bytes and room for 3 convert 3, leave 2 and
  // give ERT_OUTFULL.
  for (size_t count = min(*input_left, *output_left); done < count && !is_invalid(from[done]); ++done) {
    uint8_t mapped = table.map[uint8_t(from[done])];
    bool replaced = kOptions && table.substitutes && mapped == table.trigger;
    to[done] = replaced ? table.substitute : mapped;
    substitutions += replaced;
  }
  *input += done;
  *output += done;
  *input_left -= done;
  *output_left -= done;
  // The byte that stopped the loop tells why input is left; an invalid one gives EILSEQ even when
  // the output is full too.
  return *input_left ? fail_conversion(self, is_invalid(**input) ? EILSEQ : ERT_OUTFULL) : substitutions;
}

int close(iconv_t self) {
  if (!is_converter(self)) return fail(ERT_BADHANDLE, -1);
  free(self);
  return 0;
}

}  // namespace

// Want of memory gives no_converter(), but a short file or an unknown kind gives null. `file`
// stays open either way.
iconv_t read_table_converter(FILE* file) {
  auto* converter = static_cast<TableConverter*>(malloc(sizeof(TableConverter)));
  if (!converter) return fail(ERT_NOMEM, no_converter());
  TableFile& table = converter->table;
  if (fread(&table, sizeof table, 1, file) != 1 || (table.kind != kPlain && table.kind != kWithOptions)) {
    free(converter);
    return nullptr;
  }
  bool options = table.kind == kWithOptions && (table.checks || table.substitutes);
  *iconv_t(converter) = {kConverterHeader, nullptr, options ? convert<true> : convert<false>, close};
  return converter;
}
