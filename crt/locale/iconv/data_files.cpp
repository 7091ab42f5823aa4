#include "locale/iconv/data_files.h"

#include <stdlib.h>

#include "locale/iconv/converter.h"

namespace {

char* aliases;  // the text of the alias file, once found

// Terminated, or null.
char* read_whole(const char* path, void* allocate(size_t) = malloc) {
  FILE* file = fopen(path, "rb");
  if (!file) return nullptr;
  long size = fseek(file, 0, SEEK_END) ? -1 : ftell(file);
  char* text = size >= 0 && fseek(file, 0, SEEK_SET) == 0 ? static_cast<char*>(allocate(size + 1u)) : nullptr;
  if (text) text[fread(text, 1, size, file)] = '\0';
  fclose(file);
  return text;
}

bool is_word_byte(char c) { return c > ' ' && c != '\x7F'; }

// Empty at the end of the line, which a word that starts with "#" also is.
Text next_word_in_line(const char*& text) {
  while (*text && *text != '\n' && !is_word_byte(*text)) ++text;
  if (*text == '#') text += strcspn(text, "\n");
  const char* start = text;
  while (is_word_byte(*text)) ++text;
  return {start, size_t(text - start)};
}

// Empty at the end of the text.
Text next_word(const char*& text) {
  for (;; ++text)
    if (Text word = next_word_in_line(text); word.length || !*text) return word;
}

bool begins_with(const char* name, Text word) { return strncmp(name, word.start, word.length) == 0; }

const char* alias_text() {
  Directories directories(Directories::kThenDefault);
  for (Text directory; !aliases && directories.next(directory);) {
    ConverterPath path(directory, "\\uconvTab\\ucs.als");
    if (!path.fits()) break;
    // Of threads that race here, the first decides.
    if (char* text = read_whole(path, allocate_for_good);
        text && !__sync_bool_compare_and_swap(&aliases, nullptr, text))
      free(text);
  }
  return aliases ?: "";
}

// A list holds pairs of key and value, up to a ";".
Text listed_value(const char* list, const char* key) {
  for (Text word; (word = next_word(list)).length && *word.start != ';';)
    if (Text value = next_word_in_line(list); value.length && begins_with(key, word) && !key[word.length])
      return value;
  return {"", 0};
}

}  // namespace

bool is_ucs2_name(const char* name) {
  if (strcmp(name, kUcs2) == 0) return true;
  const char* text = alias_text();
  for (Text word; (word = next_word(text)).length;)
    if (begins_with(name, word)) return true;
  return false;
}

ConverterPath listed_file(Text directory, const char* folder, const char* conversion) {
  ConverterPath list_path(directory, folder, "iconv.lst");
  char* list = list_path.fits() ? read_whole(list_path) : nullptr;
  ConverterPath name(listed_value(list ?: "", conversion));
  free(list);
  ConverterPath path(directory, folder, name);
  return *name && is_plain_name(name) && path.fits() ? path : ConverterPath();
}
