// 16:16 addresses. Each 64 KiB tile that is asked for gets a 16-bit entry in the local descriptor table.
#include <asm/ldt.h>

#include "system.h"

namespace {

constexpr unsigned kTiles = 0x10000;
constexpr unsigned kLocalUserSelector = 7;  // local table, privilege level 3

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
uint16_t data_entry[kTiles], code_entry[kTiles];  // 0: none yet
uint16_t tile_of_entry[LDT_ENTRIES];
unsigned last_entry;

unsigned make_entry(unsigned tile, unsigned contents) {
  constexpr int kWriteEntry = 1;
  if (last_entry + 1 == LDT_ENTRIES) return 0;
  user_desc descriptor = {};
  descriptor.entry_number = last_entry + 1;
  descriptor.base_addr = tile * HOST_TILE_SIZE;
  descriptor.limit = HOST_TILE_SIZE - 1;
  descriptor.contents = contents;
  if (system_call(SYS_modify_ldt, kWriteEntry, &descriptor, sizeof descriptor) < 0) return 0;
  tile_of_entry[descriptor.entry_number] = tile;
  return ++last_entry;
}

unsigned to_far(const void* flat, uint16_t* entries, unsigned contents) {
  if (!flat) return 0;
  unsigned tile = uintptr_t(flat) / HOST_TILE_SIZE;
  if (!load(entries[tile])) {
    SystemScope scope(&mutex);
    if (!entries[tile]) store(entries[tile], make_entry(tile, contents));
    if (!entries[tile]) return 0;
  }
  return (unsigned(entries[tile]) << 3 | kLocalUserSelector) << 16 | uintptr_t(flat) % HOST_TILE_SIZE;
}

}  // namespace

unsigned HostFlatToSelector(const void* data) { return to_far(data, data_entry, MODIFY_LDT_CONTENTS_DATA); }
unsigned HostCodeToSelector(const void* code) { return to_far(code, code_entry, MODIFY_LDT_CONTENTS_CODE); }

void* HostSelectorToFlat(unsigned far_address) {
  unsigned selector = far_address >> 16, entry = selector >> 3;
  if ((selector & kLocalUserSelector) != kLocalUserSelector || entry == 0 || entry > load(last_entry))
    return nullptr;
  return reinterpret_cast<void*>(unsigned(tile_of_entry[entry]) * HOST_TILE_SIZE + (far_address & 0xFFFF));
}
