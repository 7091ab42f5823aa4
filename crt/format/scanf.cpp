// The scanf families. Each entry only names a source and a treatment; va_end has nothing to do on this
// processor.
#include <stdio.h>
#include <wchar.h>

#include "core/guard.h"
#include "format/engines.h"

extern "C" {

// ---- Bytes. The marked_ entries continue those of marker_entries.S. ----

int _scanfansi(const char* format, ...) {
  // The arguments are pointers to where the results go. No promotion adapts a pointer, so each
  // must match its conversion exactly: %f stores a float and %lf a double.
  va_list arguments;
  va_start(arguments, format);
  return __goscan(kFromStream, stdin, format, arguments, kAnsi);
}

int _scanfieee(const char* format, ...) {
  // Spans the whole scan, since it is destroyed only after __goscan has returned.
  Guard guard;
  va_list arguments;
  va_start(arguments, format);
  return __goscan(kFromStream, stdin, format, arguments, kIeee);
}

int marked_scanf(const char* format, ...) {
  // Apart from this guard, the call is the one that _scanfansi makes.
  Guard guard;
  va_list arguments;
  va_start(arguments, format);
  return __goscan(kFromStream, stdin, format, arguments, kAnsi);
}

int _fscanfansi(FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __goscan(kFromStream, stream, format, arguments, kAnsi);
}

int _fscanfieee(FILE* stream, const char* format, ...) {
  // Taken before the list is started, and held while the stream is read.
  Guard guard;
  va_list arguments;
  va_start(arguments, format);
  return __goscan(kFromStream, stream, format, arguments, kIeee);
}

int marked_fscanf(FILE* stream, const char* format, ...) {
  // The treatment is kAnsi, as in _fscanfansi, which takes no guard.
  Guard guard;
  va_list arguments;
  va_start(arguments, format);
  return __goscan(kFromStream, stream, format, arguments, kAnsi);
}

int _sscanfansi(const char* text, const char* format, ...) {
  // The text itself stands where the other entries pass a stream; kFromString tells the engine
  // which of the two it got.
  va_list arguments;
  va_start(arguments, format);
  return __goscan(kFromString, text, format, arguments, kAnsi);
}

// No guard here, in contrast to _fscanfieee, which reads a stream.
int _sscanfieee(const char* text, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __goscan(kFromString, text, format, arguments, kIeee);
}

// ---- Wide characters ----

int _wscanfansi(const wchar_t* format, ...) {
  // The wide engine takes the same kinds of source and the same treatments as the one for bytes.
  va_list arguments;
  va_start(arguments, format);
  return __wgoscan(kFromStream, stdin, format, arguments, kAnsi);
}

int _wscanfieee(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __wgoscan(kFromStream, stdin, format, arguments, kIeee);
}

int _fwscanfansi(FILE* stream, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __wgoscan(kFromStream, stream, format, arguments, kAnsi);
}

int _fwscanfieee(FILE* stream, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __wgoscan(kFromStream, stream, format, arguments, kIeee);
}

// Both the text and the format are wide; the kind is the one that _sscanfansi passes.
int _swscanfansi(const wchar_t* text, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __wgoscan(kFromString, text, format, arguments, kAnsi);
}

int _swscanfieee(const wchar_t* text, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __wgoscan(kFromString, text, format, arguments, kIeee);
}

}  // extern "C"
