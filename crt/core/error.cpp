/*
 * Records a failure in the calling thread's record and turns error numbers into text. A host error
 * is looked up in the caller's table; one without an entry becomes ERT_HOSTERR, and its host
 * number is kept for the message text to insert later. Text goes into a buffer that each thread
 * gets on first use, or into a static one that threads share when there is no room.
 */
#include "core/error.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/anchor.h"
#include "core/local.h"
#include "core/message.h"

void set_host_error(HostError error, const ErrorMapping* table, size_t count) {
  _CrtLocalData* local = _CrtGetLocalData();
  for (; count; --count, ++table) {
    if (table->host != error) continue;
    local->error = table->error;
    return;
  }
  // Only this path writes host_error: after a table match, _doserrno still holds the number of
  // some earlier failure.
  local->error = ERT_HOSTERR;
  local->host_error = error;
}

void _InternalError(const char* name, int line) {
  static __thread bool reporting;  // the report itself can fail in this way
  mark_ending();
  if (!reporting) {
    reporting = true;
    print_message(kInternalErrorMessage, name, Decimal(line));
  }
  _terminate(kFatalExitCode);
}

extern "C" void _assert(const char* expression, const char* file, unsigned line) {
  print_message(kAssertionMessage, expression, file, Decimal(line));
  abort();
}

char* _errmsg_text(char*& buffer, char* spare, int number, const char* prefix) {
  if (!buffer) buffer = static_cast<char*>(allocate_for_good(kErrorTextSize));
  char* text = buffer ? buffer : spare;
  Decimal host_error(_doserrno);
  const char* insert = host_error;
  _MesgServ(number, text, prefix, &insert, number == ERT_HOSTERR);
  return text;
}

extern "C" char* strerror(int number) {
  static char spare[kErrorTextSize];
  return _errmsg_text(_CrtGetLocalData()->strerror_text, spare, number, nullptr);
}

extern "C" void perror(const char* prefix) { fputs(_strerror(prefix), stderr); }

extern "C" char* _strerror(const char* prefix) {
  static char spare[kErrorTextSize];
  // Buffer and spare are separate from those of strerror, so perror leaves a string that strerror
  // returned intact.
  char* text = _errmsg_text(_CrtGetLocalData()->perror_text, spare, errno, prefix);
  // sizeof "\n" is 2, the newline and its null, so a text that fills the buffer loses its last
  // character to the newline.
  size_t length = min(strlen(text), kErrorTextSize - sizeof "\n");
  memcpy(text + length, "\n", sizeof "\n");
  return text;
}
