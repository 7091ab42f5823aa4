// The printf families. Each entry only names a target and a treatment; va_end has nothing to do on this
// processor.
#include <limits.h>
#include <stdio.h>
#include <wchar.h>

#include "core/guard.h"
#include "format/engines.h"

// A larger size would wrap into another kind, and no result can reach it.
static int string_kind(size_t size) { return -int(min<size_t>(size, INT_MAX)); }

extern "C" {

// ---- Bytes. The marked_ entries continue those of marker_entries.S. ----

int _printfansi(const char* format, ...) {
  // The arguments are passed on as a list, so that this entry and vprintf end in the same call.
  va_list arguments;
  va_start(arguments, format);
  return __dofmto(kToStream, stdout, format, arguments, kAnsi);
}

int _printfieee(const char* format, ...) {
  // Lives until __dofmto has returned, and so spans all of the formatting and the output to
  // stdout.
  Guard guard;
  va_list arguments;
  va_start(arguments, format);
  return __dofmto(kToStream, stdout, format, arguments, kIeee);
}

int marked_printf(const char* format, ...) {
  // Apart from this guard, the call is the one that _printfansi makes.
  Guard guard;
  va_list arguments;
  va_start(arguments, format);
  return __dofmto(kToStream, stdout, format, arguments, kAnsi);
}

// The caller has started the list and has to end it. Its value is indeterminate afterwards, so a
// caller that needs the arguments again must copy the list first.
int vprintf(const char* format, va_list arguments) {
  return __dofmto(kToStream, stdout, format, arguments, kAnsi);
}

int _vprintfieee(const char* format, va_list arguments) {
  // Held here although the caller made the list: the guard goes with the call to __dofmto, not
  // with va_start.
  Guard guard;
  return __dofmto(kToStream, stdout, format, arguments, kIeee);
}

int _fprintfansi(FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __dofmto(kToStream, stream, format, arguments, kAnsi);
}

int _fprintfieee(FILE* stream, const char* format, ...) {
  // Constructed before the list is started and destroyed after the result has been computed, as in
  // _printfieee.
  Guard guard;
  va_list arguments;
  va_start(arguments, format);
  return __dofmto(kToStream, stream, format, arguments, kIeee);
}

int marked_fprintf(FILE* stream, const char* format, ...) {
  // The treatment stays kAnsi; what sets this entry apart from _fprintfansi is the guard.
  Guard guard;
  va_list arguments;
  va_start(arguments, format);
  return __dofmto(kToStream, stream, format, arguments, kAnsi);
}

int vfprintf(FILE* stream, const char* format, va_list arguments) {
  return __dofmto(kToStream, stream, format, arguments, kAnsi);
}

int _vfprintfieee(FILE* stream, const char* format, va_list arguments) {
  Guard guard;
  return __dofmto(kToStream, stream, format, arguments, kIeee);
}

int _sprintfansi(char* buffer, const char* format, ...) {
  // No size is passed on, so the buffer must have room for the whole result and its terminator.
  va_list arguments;
  va_start(arguments, format);
  return __dofmto(kToString, buffer, format, arguments, kAnsi);
}

// Takes no guard, unlike _fprintfieee; the target is the caller's buffer and not a stream.
int _sprintfieee(char* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __dofmto(kToString, buffer, format, arguments, kIeee);
}

// The buffer must not overlap the format or a string among the arguments.
int vsprintf(char* buffer, const char* format, va_list arguments) {
  return __dofmto(kToString, buffer, format, arguments, kAnsi);
}

int _vsprintfieee(char* buffer, const char* format, va_list arguments) {
  return __dofmto(kToString, buffer, format, arguments, kIeee);
}

// ---- Wide characters ----

int _wprintfansi(const wchar_t* format, ...) {
  // A wide format needs the wide engine, __wdofmto; the kinds of target and the treatments are the
  // same as for bytes.
  va_list arguments;
  va_start(arguments, format);
  return __wdofmto(kToStream, stdout, format, arguments, kAnsi);
}

int _wprintfieee(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __wdofmto(kToStream, stdout, format, arguments, kIeee);
}

int vwprintf(const wchar_t* format, va_list arguments) {
  return __wdofmto(kToStream, stdout, format, arguments, kAnsi);
}

int _vwprintfieee(const wchar_t* format, va_list arguments) {
  return __wdofmto(kToStream, stdout, format, arguments, kIeee);
}

// None of the wide entries takes a guard, whichever treatment they name.
int _fwprintfansi(FILE* stream, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __wdofmto(kToStream, stream, format, arguments, kAnsi);
}

int _fwprintfieee(FILE* stream, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __wdofmto(kToStream, stream, format, arguments, kIeee);
}

int vfwprintf(FILE* stream, const wchar_t* format, va_list arguments) {
  return __wdofmto(kToStream, stream, format, arguments, kAnsi);
}

int _vfwprintfieee(FILE* stream, const wchar_t* format, va_list arguments) {
  return __wdofmto(kToStream, stream, format, arguments, kIeee);
}

int _swprintfansi(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The size travels in the kind, as a negative number: 100 becomes -100. Without the cap in
  // string_kind, a size of 4294967295 would turn into the int -1 and, negated, into 1.
  return __wdofmto(string_kind(size), buffer, format, arguments, kAnsi);
}

int _swprintfieee(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  return __wdofmto(string_kind(size), buffer, format, arguments, kIeee);
}

// `size` counts wide characters, not bytes, and includes the terminator.
int vswprintf(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments) {
  return __wdofmto(string_kind(size), buffer, format, arguments, kAnsi);
}

// Differs from vswprintf in the treatment alone; the size goes through string_kind here too.
int _vswprintfieee(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments) {
  return __wdofmto(string_kind(size), buffer, format, arguments, kIeee);
}

}  // extern "C"
