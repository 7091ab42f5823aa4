// Lists of the debug blocks that are still allocated.
#include "format/strings.h"
#include "memory/builtin_heaps.h"
#include "memory/debug/records.h"
#include "memory/debug/report.h"
#include "memory/debug/verify.h"

int _fullDump = 1;

namespace {

enum Message { kDeltaTitle = 160, kRule = 162, kFullTitle = 163, kEnd = 164, kBlock = 165, kContents = 167 };

// kAll takes every block that is still allocated, and kDelta just those that no dump has listed
// yet.
enum Extent { kAll, kDelta };

// Contents: 48656C6C 6F00AAAA AA                   [Hello....       ]
void print_contents(const uint8_t* data, size_t size) {
  constexpr size_t kPerLine = 16, kPerGroup = 4, kBracket = 40, kWidth = kBracket + kPerLine + 2;
  char line[kMessageSize + kWidth];
  // The title is written at the start of the line, and its length sets the column where the bytes
  // begin.
  size_t indent = _MesgServ(kContents, line, nullptr, nullptr, 0);
  char* field = line + indent;
  for (size_t done = 0; done < size; done += kPerLine) {
    fill_bytes(field, ' ', kWidth);
    field[kBracket] = '[';
    field[kWidth - 1] = ']';
    for (size_t i = 0; i < min(kPerLine, size - done); ++i) {
      uint8_t byte = data[done + i];
      // Two digits for each byte and a blank after every fourth: byte 3 goes to columns 7 and 8,
      // byte 4 to 10 and 11, and byte 15 to 34 and 35, short of the bracket at 40.
      put_hex(field + 1 + 2 * i + i / kPerGroup, 2, byte);
      // A control byte such as a newline would break up the line, so those below 0x20 show as a
      // dot.
      field[kBracket + 1 + i] = byte < ' ' ? '.' : byte;
    }
    write_message_line(line, indent + kWidth);
    // Blanks replace the title after the first line, so that the later lines stay in the same
    // columns.
    fill_bytes(line, ' ', indent);
  }
}

void print_block(_Heap heap, const _DebugRecord& record, size_t most_bytes) {
  size_t size = Block(record.block).usable_size();
  char decimal[sizeof "4294967295"];
  print_message(kRule);
  print_message(kBlock, Hexadecimal(record.block), Hexadecimal(size), _ultoa(size, decimal, 10));
  print_origin(heap, record);
  // With `most_bytes` at 0 the block is listed without its contents.
  if (most_bytes) print_contents(static_cast<uint8_t*>(record.block), min(size, most_bytes));
}

void _udump_allocated_core(_Heap heap, int bytes, Extent extent) {
  print_message(kRule);
  print_message(extent == kAll ? kFullTitle : kDeltaTitle);
  // The walk ends at the run of records that were never used, since their memory holds nothing
  // meaningful.
  for (int index = 0; was_used(heap->debug, index); ++index) {
    _DebugRecord& record = record_at(heap->debug, index);
    // Freed records and the record of the last check hold no block, so neither kind of dump shows
    // them.
    if (extent == kAll ? !record.has_block() : record.state != _DebugRecord::kNew) continue;
    // A negative `bytes` asks for the whole of each block, as SIZE_MAX is then cut down to the
    // block's size.
    print_block(heap, record, bytes < 0 ? SIZE_MAX : bytes);
    // A full dump marks its blocks too, so a delta dump after it lists just the blocks made since.
    record.state = _DebugRecord::kDumped;
  }
  print_message(kRule);
  print_message(kEnd);
  print_message(kRule);
}

void dump(_Heap heap, int bytes, Extent extent, const Caller& caller) {
  Guard guard;
  LockSite site =
      extent == kAll ? LockSite{"_udump_allocated", 1356} : LockSite{"_udump_allocated_delta", 1375};
  // The temporary CheckedHeap lasts until the walk is over, as the records may be read and marked
  // only while the heap is held.
  _udump_allocated_core(CheckedHeap(heap, caller, site), bytes, extent);
}

}  // namespace

extern "C" void _dump_allocated(int bytes) { dump(own_default_heap(), bytes, kAll, {}); }
extern "C" void _dump_allocated_delta(int bytes) { dump(own_default_heap(), bytes, kDelta, {}); }
extern "C" void _tdump_allocated(int bytes) { dump(tiled_heap, bytes, kAll, {}); }
extern "C" void _tdump_allocated_delta(int bytes) { dump(tiled_heap, bytes, kDelta, {}); }
extern "C" void _udump_allocated(_Heap heap, int bytes) { dump(heap, bytes, kAll, {}); }
extern "C" void _udump_allocated_delta(_Heap heap, int bytes) { dump(heap, bytes, kDelta, {}); }

// The forms with two underscores also take the place of the call, which goes into the Caller.
extern "C" void __dump_allocated(int bytes, const char* file, size_t line) {
  dump(own_default_heap(), bytes, kAll, {file, line});
}
extern "C" void __dump_allocated_delta(int bytes, const char* file, size_t line) {
  dump(own_default_heap(), bytes, kDelta, {file, line});
}
extern "C" void __tdump_allocated(int bytes, const char* file, size_t line) {
  dump(tiled_heap, bytes, kAll, {file, line});
}
extern "C" void __tdump_allocated_delta(int bytes, const char* file, size_t line) {
  dump(tiled_heap, bytes, kDelta, {file, line});
}
extern "C" void __udump_allocated(_Heap heap, int bytes, const char* file, size_t line) {
  dump(heap, bytes, kAll, {file, line});
}
extern "C" void __udump_allocated_delta(_Heap heap, int bytes, const char* file, size_t line) {
  dump(heap, bytes, kDelta, {file, line});
}
