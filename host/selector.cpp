// 16:16 addresses. Each 64 KiB tile that is asked for gets a 16-bit entry in the local descriptor table.
#include "descriptor.h"
#include "thread.h"

namespace {

// 0x10000 tiles of 64 KiB cover the 4 GiB of a 32-bit address space.
constexpr unsigned kTiles = 0x10000;

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
uint16_t data_selector[kTiles], code_selector[kTiles];  // 0: none yet
uint16_t tile_of_entry[LDT_ENTRIES];                    // 0: none, since nothing is mapped in that tile

unsigned make_selector(unsigned tile, unsigned contents) {
  if (contents == MODIFY_LDT_CONTENTS_CODE) handle_all_on_fault_stack();
  user_desc descriptor = {};
  descriptor.base_addr = tile * HOST_TILE_SIZE;
  descriptor.limit = HOST_TILE_SIZE - 1;
  descriptor.contents = contents;
  unsigned selector = add_descriptor(descriptor);
  // The low three bits of a selector tell its table and privilege; the rest is the index, so 0x0F
  // is entry 1.
  if (selector) tile_of_entry[selector >> 3] = tile;
  return selector;
}

unsigned to_far(const void* flat, uint16_t* selectors, unsigned contents) {
  unsigned tile = uintptr_t(flat) / HOST_TILE_SIZE;
  // Looks again under the mutex, or two threads could each use up an entry for one tile. A failure
  // leaves 0, so a later call tries again.
  if (tile && !load(selectors[tile])) {
    SystemScope scope(&mutex);
    if (!selectors[tile]) store(selectors[tile], make_selector(tile, contents));
  }
  // With selector 0x000F for tile 0x12, address 0x123456 becomes 0x000F3456. Null, like the rest
  // of tile 0, gives 0.
  return selectors[tile] ? unsigned(selectors[tile]) << 16 | uintptr_t(flat) % HOST_TILE_SIZE : 0;
}

}  // namespace

unsigned HostFlatToSelector(const void* data) {
  return to_far(data, data_selector, MODIFY_LDT_CONTENTS_DATA);
}
unsigned HostCodeToSelector(const void* code) {
  return to_far(code, code_selector, MODIFY_LDT_CONTENTS_CODE);
}

void* HostSelectorToFlat(unsigned far_address) {
  unsigned selector = far_address >> 16, tile = tile_of_entry[selector >> 3];
  if ((selector & kLocalUserSelector) != kLocalUserSelector || !tile) return nullptr;
  return reinterpret_cast<void*>(tile * HOST_TILE_SIZE + (far_address & 0xFFFF));
}
