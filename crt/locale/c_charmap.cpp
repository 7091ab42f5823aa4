// The C locale's code set: single bytes, and pairs that start with one of the anchor's lead bytes. The wide
// character of a pair is lead * 256 + trail.
#include <errno.h>
#include <langinfo.h>
#include <limits.h>

#include "core/anchor.h"
#include "locale/c_locale.h"
#include "locale/current.h"

namespace {

constexpr int kInvalid = -1, kIncomplete = -2;

int lead_test(unsigned byte) { return __isdbcslead(byte, anchor.lead_bytes); }

// The anchor's lead bytes for a call that converts one character.
struct AnchorLeads {
  int test(unsigned byte) const { return lead_test(byte); }
};

// Reads the character that starts with `first`; `available` bytes follow at `rest`. Gives its length.
template <class Leads>
int decode(const Leads& leads, uint8_t first, const char* rest, size_t available, wchar_t& wide) {
  int lead = leads.test(first);
  wide = first;
  if (lead <= 0) return lead < 0 ? kInvalid : first != 0;
  if (available == 0) return kIncomplete;
  wide = first << 8 | *rest;
  return *rest ? 2 : kInvalid;
}

template <class Leads>
int encoded_length(const Leads& leads, wchar_t wide) {
  if (wide <= 0xFF) return leads.test(wide) == 0 ? 1 : kInvalid;
  return leads.test(wide >> 8) == 1 && wide & 0xFF ? 2 : kInvalid;
}

// Stores the `length` bytes of a character whose length is known to be valid.
void store(char* text, wchar_t wide, int length) {
  if (length == 2) *text++ = wide >> 8;
  *text = wide;
}

int encode(char* text, wchar_t wide) {
  int length = encoded_length(AnchorLeads(), wide);
  if (length > 0) store(text, wide, length);
  return length;
}

size_t reporting(int* error, size_t result) {
  if (result == size_t(kInvalid)) *error = EILSEQ;
  return result;
}

uint8_t take_pending(mbstate_t* state) {
  uint8_t lead = state ? state->__lead_byte : 0;
  if (state) state->__lead_byte = 0;
  return lead;
}

constexpr size_t kNoLimit = SIZE_MAX;

// Without a target, the restartable forms still keep to their limit, but 0 asks for the whole length.
size_t restartable_limit(const void* target, size_t n) { return target || n ? n : kNoLimit; }

// Without a target it only counts. `text` becomes null at the terminator. Both walk a copy of the cursor,
// which a store into the target could otherwise force back into memory at each character.
size_t decode_string(wchar_t* target, const char*& text, size_t limit, uint8_t pending) {
  const LeadSet leads(anchor.lead_bytes);
  const char* next = text;
  size_t count = 0;
  for (; count < limit; ++count, pending = 0) {
    uint8_t first = pending ?: *next++;
    wchar_t wide = 0;
    int length = first ? decode(leads, first, next, 1, wide) : 0;
    if (length < 0) {
      count = kInvalid;
      break;
    }
    if (target) target[count] = wide;
    if (length == 0) {
      next = nullptr;
      break;
    }
    next += length - 1;
  }
  text = next;
  return count;
}

size_t encode_string(char* target, const wchar_t*& wide, size_t limit) {
  const LeadSet leads(anchor.lead_bytes);
  const wchar_t* next = wide;
  size_t count = 0;
  for (; count < limit; ++next) {
    if (!*next) {
      if (target) target[count] = '\0';
      next = nullptr;
      break;
    }
    int length = encoded_length(leads, *next);
    if (length < 0) {
      count = kInvalid;
      break;
    }
    if (size_t(length) > limit - count) break;
    if (target) store(target + count, *next, length);
    count += length;
  }
  wide = next;
  return count;
}

int c_mbtowc(const CharmapObject*, wchar_t* target, const char* text, size_t n) {
  if (!text) return 0;
  if (n == 0) return kInvalid;
  wchar_t wide = 0;
  int length = *text ? decode(AnchorLeads(), *text, text + 1, n - 1, wide) : 0;
  if (length < 0) return kInvalid;
  if (target) *target = wide;
  return length;
}

int c_mblen(const CharmapObject* self, const char* text, size_t n) {
  return c_mbtowc(self, nullptr, text, n);
}
int c_wctomb(const CharmapObject*, char* text, wchar_t wide) { return text ? encode(text, wide) : 0; }
size_t c_mbstowcs(const CharmapObject*, wchar_t* target, const char* text, size_t n) {
  return text ? decode_string(target, text, target ? n : kNoLimit, 0) : 0;
}
size_t c_wcstombs(const CharmapObject*, char* target, const wchar_t* wide, size_t n) {
  return encode_string(target, wide, target ? n : kNoLimit);
}
int c_mbsinit(const CharmapObject*, const mbstate_t* state) { return !state || !state->__lead_byte; }

size_t c_mbrtowc(const CharmapObject*, int* error, wchar_t* target, const char* text, size_t n,
                 mbstate_t* state) {
  static mbstate_t own_state;
  if (!text) return 0;
  if (n == 0) return reporting(error, kInvalid);
  if (!state) state = &own_state;
  uint8_t first = take_pending(state);
  if (!first) {
    first = *text++;
    --n;
  }
  wchar_t wide;
  int length = decode(AnchorLeads(), first, text, n, wide);
  if (length == kIncomplete) state->__lead_byte = first;
  if (length >= 0 && target) *target = wide;
  return reporting(error, length);
}

size_t c_mbrlen(const CharmapObject* self, int* error, const char* text, size_t n, mbstate_t* state) {
  static mbstate_t own_state;
  if (!state) state = &own_state;
  if (text && n && !*text && !state->__lead_byte) return 0;
  return c_mbrtowc(self, error, nullptr, text, n, state);
}

size_t c_wcrtomb(const CharmapObject* self, int* error, char* text, wchar_t wide, mbstate_t* state) {
  take_pending(state);
  return reporting(error, c_wctomb(self, text, wide));
}

size_t c_mbsrtowcs(const CharmapObject*, int* error, wchar_t* target, const char** source, size_t n,
                   mbstate_t* state) {
  const char* text = *source;
  if (!text || (target && n == 0)) return 0;
  size_t count =
      reporting(error, decode_string(target, text, restartable_limit(target, n), take_pending(state)));
  if (target && count != size_t(kInvalid)) *source = text;
  return count;
}

size_t c_wcsrtombs(const CharmapObject*, int* error, char* target, const wchar_t** source, size_t n,
                   mbstate_t*) {
  const wchar_t* wide = *source;
  if (!wide) return 0;
  size_t count = reporting(error, encode_string(target, wide, restartable_limit(target, n)));
  if (target) *source = wide;
  return count;
}

int c_wcwidth(const CharmapObject*, wchar_t wide) {
  if (wide <= 0xFF) return wide != 0;
  return lead_test(wide >> 8) == 1 ? 2 : kInvalid;
}

int c_wcswidth(const CharmapObject*, const wchar_t* wide, size_t n, int*) {
  const LeadSet leads(anchor.lead_bytes);
  int total = 0;
  for (; wide && n && *wide; ++wide, --n) {
    int width = encoded_length(leads, *wide);
    if (width < 0) return kInvalid;
    total += width;
  }
  return total;
}

int codeset_id(const CharmapObject* self, wchar_t wide) {
  return self->codeset_ids && wide <= current_locale.ctype->max_wide ? self->codeset_ids[wide] : 0;
}

int c_csid(const CharmapObject* self, const char* text) {
  wchar_t wide = 0;
  return self->mbtowc(self, &wide, text, self->max_bytes) < 0 ? kInvalid : codeset_id(self, wide);
}

int c_wcsid(const CharmapObject* self, wchar_t wide) {
  char text[MB_LEN_MAX];
  return self->wctomb(self, text, wide) < 0 ? kInvalid : codeset_id(self, wide);
}

LocaleRecord* init_charmap(LocaleRecord* record) {
  record->items[CODESET] = record->charmap->codeset;
  return record;
}

}  // namespace

constexpr CharmapObject c_charmap = {
    .header = LOADABLE_OBJECT_HEADER(OBJECT_CHARMAP),
    .mbtowc = c_mbtowc,
    .mbstowcs = c_mbstowcs,
    .wctomb = c_wctomb,
    .wcstombs = c_wcstombs,
    .mblen = c_mblen,
    .wcswidth = c_wcswidth,
    .wcwidth = c_wcwidth,
    ._csid = c_csid,
    ._wcsid = c_wcsid,
    .mbsinit = c_mbsinit,
    .mbrlen = c_mbrlen,
    .mbrtowc = c_mbrtowc,
    .wcrtomb = c_wcrtomb,
    .mbsrtowcs = c_mbsrtowcs,
    .wcsrtombs = c_wcsrtombs,
    .init = init_charmap,
    .codeset = kCCodeset,
    .max_bytes = 2,
    .min_bytes = 1,
    .unused = 1,
};

extern "C" wint_t btowc(int c) { return unsigned(c) <= 0xFF && lead_test(c) == 0 ? c : WEOF; }
extern "C" int wctob(wint_t c) { return btowc(c); }
