/*
 * Turns composite time conversions into the simpler formats they stand for, and takes era rules
 * apart one entry at a time. next_era copies an entry out, then cuts its colon-separated fields
 * off with take_field and reads the figures through take_number and date_of. take_field and
 * take_number move the caller's pointer past what they took, so the calls must follow the order of
 * the text.
 */
#include "time/formats.h"

#include "format/strings.h"

namespace {

// The field is cut to fit.
template <size_t kSize>
void take_field(const char*& text, const char* separator, char (&field)[kSize]) {
  size_t length = strcspn(text, separator), kept = min(length, kSize - 1);
  copy_units(field, text, kept)[kept] = 0;
  text += length + (text[length] != 0);
}

// Also takes the separator that follows.
int take_date_part(const char*& text) {
  int value = max(take_number(text), 0);
  text += *text == '/';
  return value;
}

EraDate date_of(const char* text) {
  bool negative = *text == '-';
  text += negative;
  // Braced values are evaluated left to right, so the parts are read as year, month, day.
  EraDate date = {take_date_part(text), take_date_part(text), take_date_part(text)};
  if (negative) date.year = -date.year;
  return date;
}

}  // namespace

Expansion expansion_of(const TimeObject& names, char conversion, bool era) {
  bool era_date = era && !is_empty(names.era_date_format);
  if (conversion == 'c' && era_date) return {"%Ex %EX", kInEraDateAndTime};
  if (conversion == 'c') return {names.date_time_format, kInDateAndTime};
  if (conversion == 'x' && era_date) return {names.era_date_format, kInEraDate};
  if (conversion == 'x') return {names.date_format, kInDate};
  if (conversion == 'X') return {names.time_format, era ? kInEraTime : kInTime};
  // After an E, these letters have no expansion.
  switch (era ? 0 : conversion) {
    case 'D': return {"%m/%d/%y"};
    case 'R': return {"%H:%M"};
    case 'T': return {"%H:%M:%S"};
    case 'r':
      return {is_empty(names.time_format_ampm) ? "%I:%M:%S %p" : names.time_format_ampm, kIn12HourTime};
    default: return {};
  }
}

bool next_era(const char*& rules, Era& era) {
  if (is_empty(rules)) return false;
  char entry[Era::kEntrySize], field[Era::kFieldSize];
  take_field(rules, ";", entry);
  era.has_format = strchr(entry, ':');

  const char* text = entry;
  take_field(text, ":", field);
  era.counts_down = *field == '-';
  take_field(text, ":", field);
  const char* digits = field;
  era.offset = take_number(digits);
  take_field(text, ":", field);
  era.start = date_of(field);
  take_field(text, ":", field);
  era.open_ended = *field && field[1] == '*';
  era.end = date_of(field);
  take_field(text, ":", era.name);
  // No separator ends this field, so a format such as %H:%M keeps its colon.
  take_field(text, "", era.format);
  return true;
}

int take_number(const char*& text) {
  int value = -1;
  // Capping at each digit prevents overflow: at most 100,000,000 * 10 + 9 is formed, which fits a
  // 32-bit int.
  for (; *text >= '0' && *text <= '9'; ++text) value = min(max(value, 0) * 10 + (*text - '0'), kTooLarge);
  return value;
}
