#include "io/handle_table.h"

#include <qel/sys.h>

#include "core/anchor.h"
#include "core/lock.h"

namespace {

constexpr unsigned kMaxHandles = 0x10000, kReservedSize = 0x41000;

struct Entry {
  uint16_t flags;
  uint16_t held;  // the byte plus 1
};

struct _HandleTable {
  unsigned unused;
  int committed;
  Entry entries[kMaxHandles];
};

_HandleTable* table;

HostError commit_to_handle(int handle) {
  ScopedLock lock(anchor.handle_lock, "\"commit_to_handle\"", 226);
  lock.require(201);
  // Handle 0 comes only from start-up, when not even the count is there yet.
  if (handle && handle < table->committed) return HOST_OK;
  size_t done = handle ? offsetof(_HandleTable, entries) + table->committed * sizeof(Entry) : 0;
  size_t wanted = round_up(offsetof(_HandleTable, entries) + (handle + 1) * sizeof(Entry), HOST_PAGE_SIZE);
  if (HostError error =
          _SysSetMem(at(table, done), wanted - done, HOST_MEM_COMMIT, HOST_MEM_READ | HOST_MEM_WRITE))
    return error;
  __atomic_store_n(&table->committed, (wanted - offsetof(_HandleTable, entries)) / sizeof(Entry),
                   __ATOMIC_RELEASE);
  return HOST_OK;
}

Entry* entry_of(int handle) {
  if (unsigned(handle) >= kMaxHandles || !table) return nullptr;
  if (handle >= __atomic_load_n(&table->committed, __ATOMIC_ACQUIRE) && commit_to_handle(handle))
    return nullptr;
  return &table->entries[handle];
}

}  // namespace

int _handle_table_init() {
  return _SysAllocMem(reinterpret_cast<void**>(&table), kReservedSize, 0, HOST_MEM_READ | HOST_MEM_WRITE) ||
         commit_to_handle(0);
}

void _handle_table_term() {
  _SysFreeMem(table);
  table = nullptr;
}

extern "C" unsigned _get_handle_flags(int handle) {
  Entry* entry = entry_of(handle);
  return entry ? entry->flags : 0;
}

bool _test_handle_flags(int handle, unsigned mask) { return _get_handle_flags(handle) & mask; }

int _or_handle_flags(int handle, unsigned bits) {
  Entry* entry = entry_of(handle);
  return entry ? entry->flags |= bits : -1;
}

int _set_handle_flags(int handle, unsigned flags) {
  Entry* entry = entry_of(handle);
  return entry ? entry->flags = flags : -1;
}

int exchange_held_byte(int handle, int byte) {
  Entry* entry = entry_of(handle);
  if (!entry) return -1;
  int old = entry->held - 1;
  entry->held = byte + 1;
  return old;
}

void reset_handle(int handle, unsigned flags) {
  if (Entry* entry = entry_of(handle)) *entry = {uint16_t(flags), 0};
}
