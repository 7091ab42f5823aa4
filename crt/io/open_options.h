// The two texts that describe a stream: its mode string, and its name, which may be "DD:name".
#pragma once

#include <stdlib.h>

#include "io/stream.h"

struct _StreamMode {
  bool text = true;
  StreamKind kind = StreamKind::kUnspecified;
  unsigned access = 0;
  unsigned record_length = 0;
  unsigned block_size = BUFSIZ;
  bool variable_records = false;
  uint8_t defaults = kRecordDefaults;  // what the string has not set, as in a stream's flags2
};

// 0, or 1 with errno set.
int _parse_fopen_mode(const char* text, _StreamMode* mode);

// Frees its two names, unless somebody has taken them out.
struct _DDOptions {
  _DDOptions() = default;
  _DDOptions(const _DDOptions&) = delete;
  ~_DDOptions() {
    free(dd_name);
    free(file_name);
  }

  char* dd_name = nullptr;
  unsigned block_size = BUFSIZ;
  unsigned record_length = 0;
  unsigned share = HOST_DENY_WRITE;
  bool write_through = false, memory = false;
  uint8_t defaults = kRecordDefaults;
  char* file_name = nullptr;
};

// Fills a fresh record: 0, or 1 with errno set, except for a name that is empty or starts with a comma.
// Without `parse_options` only the names are looked at.
int _parse_ddname(const char* name, _DDOptions* options, bool parse_options);
