// Times as wide text, by way of multibyte text.
#include <stdlib.h>

#include "core/error.h"
#include "format/strings.h"
#include "time/methods.h"

namespace {

// Room for `count` characters of `width` units each, and a terminator.
template <class Char>
class Scratch {
 public:
  Scratch(size_t count, size_t width)
      : size(count * width + 1),
        text(count < SIZE_MAX / sizeof(Char) / width ? static_cast<Char*>(malloc(size * sizeof(Char)))
                                                     : nullptr) {}
  Scratch(const Scratch&) = delete;
  ~Scratch() { free(text); }

  const size_t size;
  Char* const text;
};

constexpr size_t kInvalid = -1;

}  // namespace

size_t __C_wcsftime(const TimeObject* names, const TodObject* zone, wchar_t* buffer, size_t size,
                    const wchar_t* format, const tm* time) {
  if (size == 0) return 0;
  *buffer = 0;
  Scratch<char> narrow_format(wcslen(format), _mb_cur_max), result(size, _mb_cur_max);
  if (!narrow_format.text || !result.text) return fail(ERT_NOMEM, 0);
  if (wcstombs(narrow_format.text, format, narrow_format.size) == kInvalid) return 0;

  bool complete = names->strftime(names, zone, result.text, result.size - 1, narrow_format.text, time);
  size_t length = mbstowcs(buffer, result.text, size);
  buffer[length == kInvalid ? 0 : min(length, size - 1)] = 0;
  return complete && length < size ? length : 0;
}

extern "C" size_t _wcsftime_xpg(wchar_t* buffer, size_t size, const char* format, const tm* time) {
  Scratch<wchar_t> wide_format(strlen(format), 1);
  if (!wide_format.text) return fail(ERT_NOMEM, 0);
  mbstate_t state = {};
  if (mbsrtowcs(wide_format.text, &format, wide_format.size, &state) == kInvalid) return 0;
  return wcsftime(buffer, size, wide_format.text, time);
}
