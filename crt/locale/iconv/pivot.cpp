// The converter for pairs of code sets that have none of their own: it decodes into UCS-2 and encodes from
// there.
//
// A call decodes all its input. When the encoder stops short, the decoder is put back into the state in which
// the call found it, and decodes again with room for only what the encoder took. That leaves the caller's
// input just past the last character that reached the output, and nothing held between calls.
#include <stdlib.h>

#include "locale/iconv/converter.h"

namespace {

constexpr size_t kFirstCapacity = 4096, kUcs2Size = 2;
constexpr char kShiftIn = 0x0F, kShiftOut = 0x0E;

struct Pivot : ConverterObject {
  iconv_t encoder, decoder;
  char* buffer;
  size_t capacity;
  char* pending;  // decoded, but not yet encoded
  size_t pending_size;
};
static_assert(sizeof(Pivot) == 52);

// A decoder that is out of its initial state refuses a reset that has no room for output.
bool is_shifted(Pivot& pivot) {
  char* output = pivot.buffer;
  size_t no_input = 0, no_room = 0;
  return iconv(pivot.decoder, nullptr, &no_input, &output, &no_room) == kConversionFailed;
}

void unshift(Pivot& pivot) { iconv(pivot.decoder, nullptr, nullptr, nullptr, nullptr); }

// Decodes into the buffer, which then holds the pending data.
size_t decode(Pivot& pivot, char** input, size_t* input_left, size_t room) {
  char* end = pivot.pending = pivot.buffer;
  size_t count = iconv(pivot.decoder, input, input_left, &end, &room);
  pivot.pending_size = end - pivot.buffer;
  return count;
}

size_t encode(Pivot& pivot, char** output, size_t* output_left) {
  return iconv(pivot.encoder, &pivot.pending, &pivot.pending_size, output, output_left);
}

// Code sets differ in which of the two shift bytes leaves the initial state.
void shift(Pivot& pivot) {
  char bytes[] = {kShiftIn, kShiftOut};
  for (char& byte : bytes) {
    if (is_shifted(pivot)) return;
    char* input = &byte;
    size_t size = 1;
    decode(pivot, &input, &size, pivot.capacity);
  }
}

bool make_room(Pivot& pivot, size_t input_size) {
  if (input_size <= pivot.capacity / kUcs2Size) return true;
  void* larger = input_size <= SIZE_MAX / kUcs2Size ? malloc(input_size * kUcs2Size) : nullptr;
  if (!larger) return false;
  free(pivot.buffer);
  pivot.buffer = static_cast<char*>(larger);
  pivot.capacity = input_size * kUcs2Size;
  return true;
}

size_t reset(Pivot& pivot, char** output, size_t* output_left) {
  if (is_shifted(pivot)) unshift(pivot);
  size_t no_input = 0;
  size_t count = iconv(pivot.encoder, nullptr, &no_input, output, output_left);
  pivot.error = pivot.encoder->error;
  return count;
}

size_t convert(iconv_t self, char** input, size_t* input_left, char** output, size_t* output_left) {
  if (!is_converter(self)) return fail(ERT_BADHANDLE, kConversionFailed);
  Pivot& pivot = *static_cast<Pivot*>(self);
  if (!input || !*input) return reset(pivot, output, output_left);

  // Only an encoder that reports success without taking everything leaves any.
  size_t earlier = pivot.pending_size ? encode(pivot, output, output_left) : 0;
  if (earlier == kConversionFailed) return fail_conversion(self, pivot.encoder->error);
  if (!make_room(pivot, *input_left)) return fail_conversion(self, ERT_NOMEM);

  char* const start = *input;
  const size_t size = *input_left;
  bool was_shifted = is_shifted(pivot);
  size_t decoded = decode(pivot, input, input_left, pivot.capacity);
  size_t encoded = encode(pivot, output, output_left);
  if (encoded != kConversionFailed)
    return decoded == kConversionFailed ? fail_conversion(self, pivot.decoder->error)
                                        : earlier + decoded + encoded;

  size_t taken = pivot.pending - pivot.buffer;
  was_shifted ? shift(pivot) : unshift(pivot);
  *input = start;
  *input_left = size;
  decode(pivot, input, input_left, taken);
  pivot.pending_size = 0;
  return fail_conversion(self, pivot.encoder->error);
}

// Also disposes of one that is partly set up.
int close(iconv_t self) {
  if (!is_converter(self)) return fail(ERT_BADHANDLE, -1);
  Pivot* pivot = static_cast<Pivot*>(self);
  bool failed = is_converter(pivot->decoder) && iconv_close(pivot->decoder);
  failed |= is_converter(pivot->encoder) && iconv_close(pivot->encoder);
  free(pivot->buffer);
  free(pivot);
  return failed ? -1 : 0;
}

bool set_up(Pivot& pivot, const char* to, const char* from) {
  if (!is_converter(pivot.decoder = iconv_open(kUcs2, from))) return false;
  if (!is_converter(pivot.encoder = iconv_open(to, kUcs2))) return false;
  return make_room(pivot, kFirstCapacity / kUcs2Size) || fail(ERT_NOMEM, false);
}

}  // namespace

iconv_t open_pivot_converter(const char* to, const char* from) {
  Pivot* pivot = static_cast<Pivot*>(malloc(sizeof(Pivot)));
  if (!pivot) return fail(ERT_NOMEM, no_converter());
  *pivot = {{kConverterHeader, nullptr, convert, close}};
  if (set_up(*pivot, to, from)) return pivot;
  int error = errno;
  close(pivot);
  return fail(error, no_converter());
}
