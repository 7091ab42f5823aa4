// NLSPATH: a list of patterns, separated by ";", for the names of message files and catalogues.
#pragma once

struct Text {
  const char* start;
  size_t length;
};

// What the % sequences stand for.
struct NlsNames {
  // Splits "language_territory.codeset".
  NlsNames(const char* file, const char* locale);

  Text file, locale, language, territory, codeset;  // %N, %L, %l, %t, %c
};

struct NlsExpansion {
  size_t length;    // in full; what does not fit the buffer is left out
  bool names_file;  // the pattern held %N or %L
};

// Takes the first pattern off `list`, which becomes null after the last.
Text next_nls_pattern(const char*& list);

// Always terminates the buffer.
NlsExpansion expand_nls_pattern(Text pattern, const NlsNames& names, char* buffer, size_t size);
