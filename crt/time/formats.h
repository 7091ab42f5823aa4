// What formatting and parsing both read from a TimeObject: the conversions that stand for a whole format,
// and the eras.
#pragma once

#include <qel/locale_objects.h>

inline bool is_empty(const char* text) { return !text || !*text; }

// A locale's format may name itself. So each has a bit in a guard that is carried down the expansions, and
// within its own expansion it stands for nothing.
enum : unsigned {
  kInTime = 0x01,
  kInDate = 0x02,
  kInDateAndTime = 0x04,
  kInEraTime = 0x08,
  kInEraDate = 0x10,
  kInEraYear = 0x20,
  kInEraDateAndTime = 0x40,
  kIn12HourTime = 0x80,
};

struct Expansion {
  const char* format;  // null when the conversion is not of this kind
  unsigned guard;
};

// `era` says that the conversion follows an E.
Expansion expansion_of(const TimeObject& names, char conversion, bool era);

struct EraDate {
  int year, month, day;
};

// One entry of the era rules:  direction:offset:start:end:name:format
struct Era {
  static constexpr size_t kEntrySize = 200, kFieldSize = 100;

  bool counts_down;
  bool has_format;
  bool open_ended;  // then the end is all zero
  int offset;       // -1 when it is missing
  EraDate start, end;
  char name[kFieldSize], format[kFieldSize];
};

// Reads the entry at `rules` and moves on to the next. False when there is none.
bool next_era(const char*& rules, Era& era);

// A run of decimal digits, or -1 when there is none. A very long one stops growing at kTooLarge, which stands
// for every value from there on.
constexpr int kTooLarge = 100'000'000;
int take_number(const char*& text);
