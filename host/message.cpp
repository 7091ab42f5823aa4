// Message files. A line that starts with a number is a message: the number, one blank, the text, in
// which %1 to %9 stand for the inserts and %% for a percent sign. Other lines are comments.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "path.h"

namespace {

HostError expand(const char* text, const char* const* inserts, unsigned count, char* buffer, unsigned size,
                 unsigned* length) {
  for (*length = 0; *text && *text != '\r' && *text != '\n'; ++text) {
    const char* piece = text;
    size_t piece_length = 1;
    if (unsigned index = text[1] - '1'; *text == '%' && index < 9 && index < count) {
      piece = inserts[index] ? inserts[index] : "";
      piece_length = strlen(piece);
      ++text;
    } else if (*text == '%' && text[1] == '%') {
      ++text;
    }
    size_t fitting = piece_length < size - *length ? piece_length : size - *length;
    memcpy(buffer + *length, piece, fitting);
    *length += fitting;
    if (fitting < piece_length) return HOST_ERROR_MESSAGE_TOO_LONG;
  }
  return HOST_OK;
}

}  // namespace

HostError HostGetMessage(const char* const* inserts, unsigned count, char* buffer, unsigned size,
                         unsigned number, const char* file, unsigned* length) {
  SystemScope scope;
  LinuxPath path;
  if (!file || !is_bare_name(file) || !find_beside_libraries(file, path))
    if (HostError error = path.resolve(file)) return error;
  FILE* messages = fopen(path.text, "re");
  if (!messages) return last_error();

  char key[sizeof "4294967295 "];
  int key_length = snprintf(key, sizeof key, "%u ", number);
  HostError result = HOST_ERROR_NO_SUCH_MESSAGE;
  char* line = nullptr;
  for (size_t capacity = 0; result == HOST_ERROR_NO_SUCH_MESSAGE && getline(&line, &capacity, messages) > 0;)
    if (strncmp(line, key, key_length) == 0)
      result = expand(line + key_length, inserts, count, buffer, size, length);
  free(line);
  fclose(messages);
  return result;
}
