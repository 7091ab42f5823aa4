// The engines behind the printf and scanf families.
#pragma once

#include <stdarg.h>

// Whether infinities and not-a-numbers are words, and F is a conversion.
enum Treatment : int { kAnsi = 0, kIeee = 1 };

// The target is a string, a FILE or, for the console, null. The engines lock a stream; whoever uses the
// console holds its lock.
enum TargetKind : int { kToString = 0, kToStream = 1, kToConsole = 3 };
enum SourceKind : int { kFromString = 0, kFromStream = 1, kFromConsole = 2 };

int __dofmto(TargetKind kind, void* target, const char* format, va_list arguments, Treatment treatment);
// `kind` is kToStream, or minus the capacity of a string.
int __wdofmto(int kind, void* target, const wchar_t* format, va_list arguments, Treatment treatment);

int __goscan(SourceKind kind, const void* source, const char* format, va_list arguments, Treatment treatment);
int __wgoscan(SourceKind kind, const void* source, const wchar_t* format, va_list arguments,
              Treatment treatment);

// The length modifier of a conversion: none, h, l, and L or ll.
enum class Length : uint8_t { kNone, kShort, kLong, kLongest };

// Stores a count, or any other integer, in the type that `length` names.
inline void __store_count(void* target, Length length, uint64_t value) {
  switch (length) {
    case Length::kShort: *static_cast<uint16_t*>(target) = value; break;
    case Length::kLongest: *static_cast<uint64_t*>(target) = value; break;
    default: *static_cast<uint32_t*>(target) = value;
  }
}
