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

char* _errmsg_text(char*& buffer, int number, const char* prefix) {
  if (!buffer && !(buffer = static_cast<char*>(malloc(kErrorTextSize)))) return nullptr;
  Decimal host_error(_doserrno);
  const char* insert = host_error;
  _MesgServ(number, buffer, prefix, &insert, number == ERT_HOSTERR);
  return buffer;
}

extern "C" char* strerror(int number) {
  return _errmsg_text(_CrtGetLocalData()->strerror_text, number, nullptr);
}

extern "C" void perror(const char* prefix) {
  if (const char* line = _strerror(prefix)) fputs(line, stderr);
}

extern "C" char* _strerror(const char* prefix) {
  char* text = _errmsg_text(_CrtGetLocalData()->perror_text, errno, prefix);
  if (!text) return nullptr;
  size_t length = min(strlen(text), kErrorTextSize - sizeof "\n");
  memcpy(text + length, "\n", sizeof "\n");
  return text;
}
