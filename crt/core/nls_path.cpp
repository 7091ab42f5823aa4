/*
 * Splits a locale name into its parts and expands path patterns with them. Patterns come off their
 * list one at a time, and each is expanded separately into the caller's buffer. The names and
 * patterns are pointers with lengths into the caller's strings, not copies, so those strings must
 * outlive them.
 */
#include "core/nls_path.h"

#include <string.h>

// The text up to one of `ends`; `rest` moves to that character.
static Text take_until(const char*& rest, const char* ends) {
  Text text = {rest, strcspn(rest, ends)};
  rest += text.length;
  return text;
}

NlsNames::NlsNames(const char* file_name, const char* rest)
    : file{file_name, strlen(file_name)}, locale{rest, strlen(rest)}, territory{}, codeset{} {
  // "de_DE.850" gives "de", "DE" and "850"; "de.850" leaves the territory empty.
  language = take_until(rest, strchr(rest, '_') ? "_" : ".");
  if (*rest == '_') territory = take_until(++rest, ".");
  if (*rest == '.') codeset = take_until(++rest, "");
}

Text next_nls_pattern(const char*& list) {
  Text pattern = take_until(list, ";");
  list = *list ? list + 1 : nullptr;
  return pattern;
}

static Text sequence_text(char letter, const NlsNames& names) {
  switch (letter) {
    case 'N': return names.file;
    case 'L': return names.locale;
    case 'l': return names.language;
    case 't': return names.territory;
    case 'c': return names.codeset;
    case '%': return {"%", 1};
    default: return {};
  }
}

NlsExpansion expand_nls_pattern(Text pattern, const NlsNames& names, char* buffer, size_t size) {
  NlsExpansion result = {};
  for (const char *next = pattern.start, *end = next + pattern.length; next < end;) {
    Text piece = {next, 1};
    if (*next++ == '%') {
      char letter = next < end ? *next++ : '\0';
      piece = sequence_text(letter, names);
      result.names_file |= letter == 'N' || letter == 'L';
    }
    // A full buffer takes no more, but the length goes on counting, which lets the caller see that
    // the path was cut.
    if (result.length < size)
      memcpy(buffer + result.length, piece.start, min(piece.length, size - result.length));
    result.length += piece.length;
  }
  buffer[min(result.length, size - 1)] = '\0';
  return result;
}
