// Bit scans and bit tables for compiled code: by table for the P5, by instruction for the P6.
#include <qel/compiler.h>

namespace {

constexpr _ByteTable tabulate(int entry(unsigned)) {
  _ByteTable table = {};
  for (unsigned byte = 0; byte < 256; ++byte) table.of[byte] = entry(byte);
  return table;
}

// The builtins leave a count of zero undefined, so zero is answered apart, as 32.
constexpr int leading_zeros(unsigned value) { return value ? __builtin_clz(value) : 32; }
constexpr int trailing_zeros(unsigned value) { return value ? __builtin_ctz(value) : 32; }
constexpr int unsigned_bits(unsigned byte) { return 32 - leading_zeros(byte); }
// The sign bit is not counted, and a negative byte is complemented first: 0xFE becomes 1 and needs
// 1 bit, 0xFF becomes 0 and needs none.
constexpr int signed_bits(unsigned byte) { return unsigned_bits(byte < 128 ? byte : 255 - byte); }

// `first` is the half in which the count starts.
template <int kCount(unsigned)>
int count_over_halves(unsigned first, unsigned second) {
  // The second half counts only when the first is all zeros, so two zero halves give 64.
  return first ? kCount(first) : 32 + kCount(second);
}

}  // namespace

constinit const _ByteTable _lzTab = tabulate([](unsigned byte) { return 8 - unsigned_bits(byte); });
// The bit above the byte stops the scan, so that byte 0 gives 8 and not 32.
constinit const _ByteTable _tzTab = tabulate([](unsigned byte) { return trailing_zeros(byte | 0x100); });
constinit const _ByteTable _unsignedBitsShift = tabulate(unsigned_bits);
constinit const _ByteTable _signedBitsShift = tabulate(signed_bits);
// Ones above the bits that the byte needs: 5 needs 3, and the low byte of 0xFF << 3 is 0xF8.
constinit const _ByteTable _unsignedBitMask =
    tabulate([](unsigned byte) { return 0xFF << unsigned_bits(byte); });
constinit const _ByteTable _signedBitMask = tabulate([](unsigned byte) { return 0xFF << signed_bits(byte); });

extern "C" int _p5cntlz4(unsigned value) {
  int skipped = 0;
  // Stopping at 24 leaves the last byte to the table, so zero gives 24 + 8 = 32. For 0x00012345
  // one shift brings 0x01 to the top: 8 + 7 = 15.
  for (; skipped < 24 && !(value >> 24); value <<= 8) skipped += 8;
  return skipped + _lzTab.of[value >> 24];
}

extern "C" int _p5cnttz4(unsigned value) {
  int skipped = 0;
  for (; skipped < 24 && !(value & 0xFF); value >>= 8) skipped += 8;
  return skipped + _tzTab.of[value & 0xFF];
}

extern "C" int _p6cntlz4(unsigned value) { return leading_zeros(value); }
extern "C" int _p6cnttz4(unsigned value) { return trailing_zeros(value); }
extern "C" int _p5cntlz8(unsigned low, unsigned high) { return count_over_halves<_p5cntlz4>(high, low); }
extern "C" int _p6cntlz8(unsigned low, unsigned high) { return count_over_halves<_p6cntlz4>(high, low); }
// Trailing zeros start in the low half, leading ones in the high half.
extern "C" int _p5cnttz8(unsigned low, unsigned high) { return count_over_halves<_p5cnttz4>(low, high); }
extern "C" int _p6cnttz8(unsigned low, unsigned high) { return count_over_halves<_p6cnttz4>(low, high); }
