// The code page: 850, unless the setting QEL_CODEPAGE names another.
#include <stdlib.h>

#include "language.h"

#include "system.h"

namespace {

constexpr unsigned kDefaultCodePage = 850;

// Each string holds pairs of first and last lead byte, both inclusive: 932 has 0x81 to 0x9F and
// 0xE0 to 0xFC. No range starts at 0, so the string's end also ends the list.
constexpr struct {
  unsigned code_page;
  const char* lead_bytes;
} kDoubleBytePages[] = {
    {932, "\x81\x9F\xE0\xFC"}, {942, "\x81\x9F\xE0\xFC"}, {943, "\x81\x9F\xE0\xFC"}, {934, "\x81\xBF"},
    {944, "\x81\xBF"},         {938, "\x81\xFC"},         {946, "\x81\xFC"},         {948, "\x81\xFC"},
    {936, "\x81\xFE"},         {949, "\x81\xFE"},         {950, "\x81\xFE"},         {1381, "\x8C\xFE"},
    {1386, "\x81\xFE"},
};

unsigned process_code_page() {
  SystemScope scope;
  const char* setting;
  // A failed lookup, text that does not start with a number, and zero all give 0 here, which falls
  // back to the default as a negative number does.
  int named = HostScanEnv("QEL_CODEPAGE", &setting) ? 0 : atoi(setting);
  return named > 0 ? named : kDefaultCodePage;
}

}  // namespace

HostError HostQueryCodePage(unsigned size, unsigned* pages, unsigned* stored) {
  *stored = 0;
  if (size < sizeof *pages) return HOST_ERROR_BUFFER_OVERFLOW;
  *pages = process_code_page();
  *stored = sizeof *pages;
  return HOST_OK;
}

HostError HostQueryDbcsEnv(unsigned size, const HostCountryCode* code, unsigned char* ranges) {
  SystemScope scope;
  unsigned code_page = code && code->code_page ? code->code_page : process_code_page();
  const char* lead_bytes = "";
  for (auto& page : kDoubleBytePages)
    if (page.code_page == code_page) lead_bytes = page.lead_bytes;
  // Copied by hand: start-up asks, and the system library's string functions lie on a page of their own.
  size_t length = length_of(lead_bytes);
  // The two extra bytes are the zero pair that ends the list: 932 needs 6 bytes, a page outside
  // the table 2.
  if (size < length + 2) return HOST_ERROR_BUFFER_OVERFLOW;
  for (unsigned i = 0; i < size; ++i) ranges[i] = i < length ? lead_bytes[i] : 0;
  return HOST_OK;
}

bool in_lead_ranges(const unsigned char* ranges, unsigned char byte) {
  // Only a zero first byte stops the walk, so `ranges` must end with one.
  for (const unsigned char* range = ranges; range[0]; range += 2)
    if (byte >= range[0] && byte <= range[1]) return true;
  return false;
}
