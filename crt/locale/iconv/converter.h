// The built-in converters.
#pragma once

#include <iconv.h>
#include <qel/locale_objects.h>
#include <stdio.h>

#include "core/error.h"

inline constexpr char kUcs2[] = "UCS-2";
constexpr size_t kConversionFailed = -1;
constexpr LoadableObjectHeader kConverterHeader = {OBJECT_CONVERTER, LOADABLE_MAGIC, LOADABLE_VERSION,
                                                   sizeof(ConverterObject)};
static_assert(sizeof(ConverterObject) == 28);

inline iconv_t no_converter() { return reinterpret_cast<iconv_t>(-1); }
inline bool is_converter(iconv_t converter) { return converter && converter != no_converter(); }

// How a convert method fails.
inline size_t fail_conversion(iconv_t converter, int error) {
  converter->error = error;
  return kConversionFailed;
}

// Null when the file is no table; no_converter(), with errno set, when there is no memory.
iconv_t read_table_converter(FILE* file);

// Chains two converters through UCS-2. Fails as iconv_open does.
iconv_t open_pivot_converter(const char* to, const char* from);
