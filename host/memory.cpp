// Memory objects. One byte for each page of the address space records what the host has done with it.
#include <link.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "module.h"
#include "shared_object.h"
#include "thread.h"

namespace {

constexpr unsigned kAccess = HOST_MEM_READ | HOST_MEM_WRITE | HOST_MEM_EXECUTE;
static_assert(kAccess == (PROT_READ | PROT_WRITE | PROT_EXEC) && HOST_MEM_WRITE == PROT_WRITE);

// A page's byte holds its access, HOST_MEM_COMMIT, HOST_MEM_TILE and one of these two.
constexpr uint8_t kFirstPage = 0x08, kLaterPage = 0x80, kPlace = kFirstPage | kLaterPage;
constexpr unsigned kPageCount = 1 << 20;
constexpr int kAnonymous = MAP_PRIVATE | MAP_ANONYMOUS;

// Shared memory goes where neither the kernel nor the emulator puts anything of its own accord.
constexpr uintptr_t kSharedStart = 0x60000000, kSharedTiles = 0x4000;

struct SharedMemory {
  SharedMemory* next;
  void* base;
  SharedObject object;
};

// The first page of a shared object's file; the memory follows.
struct SharedHeader {
  void* base;
  unsigned size;
};

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
uint8_t pages[kPageCount + 1];
SharedMemory* shared_memory;

unsigned page_of(const void* address) { return uintptr_t(address) / HOST_PAGE_SIZE; }
void* address_of(unsigned page) { return reinterpret_cast<void*>(page * HOST_PAGE_SIZE); }

bool round_to_pages(unsigned& size) {
  if (__builtin_add_overflow(size, HOST_PAGE_SIZE - 1, &size)) return false;
  size &= -HOST_PAGE_SIZE;
  return true;
}

// Loops rather than memset, whose page of the system library every process would fault in at start.
void record_object(void* base, unsigned size, unsigned flags) {
  uint8_t state = flags & (kAccess | HOST_MEM_COMMIT | HOST_MEM_TILE);
  uint8_t* first = &pages[page_of(base)];
  *first = state | kFirstPage;
  for (unsigned page = 1; page < size / HOST_PAGE_SIZE; ++page) first[page] = state | kLaterPage;
}

void forget_object(unsigned first, unsigned end) {
  for (unsigned page = first; page < end; ++page) pages[page] = 0;
}

// The lowest memory that the host has mapped, or 0.
uintptr_t lowest_mapping;

void* map_aligned(unsigned size, unsigned alignment, int protection) {
  // The kernel puts a new mapping right below the others, where an aligned place is usually free: given as a
  // hint, it saves mapping the slack that alignment needs and cutting it off again.
  uintptr_t hint = (lowest_mapping - size) & -uintptr_t(alignment);
  if (alignment > HOST_PAGE_SIZE && hint && hint < lowest_mapping) {
    void* area = mmap(reinterpret_cast<void*>(hint), size, protection, kAnonymous, -1, 0);
    if (area != MAP_FAILED && uintptr_t(area) % alignment == 0) return area;
    if (area != MAP_FAILED) munmap(area, size);
  }
  unsigned slack = alignment - HOST_PAGE_SIZE;
  if (size + slack < size) return nullptr;
  auto* area = static_cast<char*>(mmap(nullptr, size + slack, protection, kAnonymous, -1, 0));
  if (area == MAP_FAILED) return nullptr;
  unsigned before = -uintptr_t(area) & (alignment - 1);
  if (before) munmap(area, before);
  if (before != slack) munmap(area + before + size, slack - before);
  return area + before;
}

// The segment of a loaded image that holds an address, in whole pages.
struct Segment {
  uintptr_t address, end;
  bool code;
};

int find_segment(dl_phdr_info* image, size_t, void* data) {
  auto& segment = *static_cast<Segment*>(data);
  for (unsigned i = 0; i < image->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = image->dlpi_phdr[i];
    uintptr_t start = image->dlpi_addr + header.p_vaddr;
    uintptr_t end = (start + header.p_memsz + HOST_PAGE_SIZE - 1) & -uintptr_t(HOST_PAGE_SIZE);
    start &= -uintptr_t(HOST_PAGE_SIZE);
    if (header.p_type != PT_LOAD || segment.address < start || segment.address >= end) continue;
    segment.end = end;
    segment.code = header.p_flags & PF_X;
    return 1;
  }
  return 0;
}

// Memory that is not the host's: stacks and the images of modules. The emulator's maps are those of its own
// copy of the program's memory, which it never executes: no line says that code may be run, and the segments
// of an image that lie side by side make one line. So there the image's own headers tell where code is.
HostError query_linux(uintptr_t address, unsigned* size, unsigned* flags) {
  Mapping line;
  if (HostError error = find_mapping(address, line)) return error;
  const char* access = line.access;
  uintptr_t end = line.end;
  *flags = (access[0] == 'r' ? HOST_MEM_READ : 0) | (access[1] == 'w' ? HOST_MEM_WRITE : 0) |
           (access[2] == 'x' ? HOST_MEM_EXECUTE : 0);
  if (Segment segment = {address, 0, false}; is_emulated() && dl_iterate_phdr(find_segment, &segment)) {
    if (end > segment.end) end = segment.end;
    if (segment.code && *flags & HOST_MEM_READ) *flags |= HOST_MEM_EXECUTE;
  }
  if (*size > end - address) *size = end - address;
  if (*flags) *flags |= HOST_MEM_COMMIT;
  return HOST_OK;
}

HostError map_shared(const SharedObject& object, SharedHeader header, unsigned flags) {
  void* base = mmap(header.base, header.size, flags & kAccess, MAP_SHARED, object.descriptor, HOST_PAGE_SIZE);
  if (base == MAP_FAILED) return HOST_ERROR_NO_MEMORY;
  auto* memory = base == header.base ? static_cast<SharedMemory*>(malloc(sizeof(SharedMemory))) : nullptr;
  if (!memory) {
    munmap(base, header.size);
    return base == header.base ? HOST_ERROR_NO_MEMORY : HOST_ERROR_BAD_ADDRESS;
  }
  *memory = {shared_memory, base, object};
  shared_memory = memory;
  record_object(base, header.size, flags | HOST_MEM_COMMIT);
  return HOST_OK;
}

// Starting from a hash of the name keeps the objects of unrelated processes apart.
HostError place_shared(const SharedObject& object, SharedHeader& header, unsigned flags) {
  constexpr unsigned kAttempts = 64;
  unsigned hash = 0;
  for (const char* c = object.path; *c; ++c) hash = hash * 31 + *c;
  HostError error = HOST_ERROR_BAD_ADDRESS;
  for (unsigned attempt = 0; attempt < kAttempts && error == HOST_ERROR_BAD_ADDRESS; ++attempt) {
    hash = hash * 1664525 + 1013904223;
    header.base = reinterpret_cast<void*>(kSharedStart + (hash >> 16) % kSharedTiles * HOST_TILE_SIZE);
    if (pwrite(object.descriptor, &header, sizeof header, 0) < 0) return last_error();
    error = map_shared(object, header, flags);
  }
  return error;
}

void forget_shared(void* base) {
  for (SharedMemory** link = &shared_memory; SharedMemory* memory = *link; link = &memory->next) {
    if (memory->base != base) continue;
    *link = memory->next;
    memory->object.close();
    return free(memory);
  }
}

}  // namespace

void close_shared_memory() {
  for (SharedMemory* memory = shared_memory; memory; memory = memory->next) memory->object.close();
}

HostError HostAllocMem(void** base, unsigned size, unsigned flags) {
  if (size == 0 || !(flags & kAccess) || flags & HOST_MEM_DECOMMIT) return HOST_ERROR_BAD_PARAMETER;
  if (!round_to_pages(size)) return HOST_ERROR_NO_MEMORY;
  SystemScope scope(&mutex);
  void* memory = map_aligned(size, flags & HOST_MEM_TILE ? HOST_TILE_SIZE : HOST_PAGE_SIZE,
                             flags & HOST_MEM_COMMIT ? flags & kAccess : PROT_NONE);
  if (!memory) return HOST_ERROR_NO_MEMORY;
  record_object(memory, size, flags);
  if (!lowest_mapping || uintptr_t(memory) < lowest_mapping) lowest_mapping = uintptr_t(memory);
  *base = memory;
  return HOST_OK;
}

HostError HostSetMem(void* address, unsigned size, unsigned flags) {
  bool commit = flags & HOST_MEM_COMMIT, decommit = flags & HOST_MEM_DECOMMIT;
  if (size == 0 || (commit && decommit) || (commit && !(flags & kAccess))) return HOST_ERROR_BAD_PARAMETER;
  if (size - 1 > ~uintptr_t(address)) return HOST_ERROR_BAD_ADDRESS;
  unsigned first = page_of(address), end = page_of(static_cast<char*>(address) + size - 1) + 1;
  unsigned length = (end - first) * HOST_PAGE_SIZE;

  SystemScope scope(&mutex);
  for (unsigned page = first; page < end; ++page) {
    if (!(pages[page] & (page == first ? kPlace : kLaterPage))) return HOST_ERROR_BAD_ADDRESS;
    if (!commit && !(pages[page] & HOST_MEM_COMMIT)) return HOST_ERROR_ACCESS_DENIED;
  }
  if (decommit ? mmap(address_of(first), length, PROT_NONE, kAnonymous | MAP_FIXED, -1, 0) == MAP_FAILED
               : mprotect(address_of(first), length, flags & kAccess) != 0)
    return last_error();
  uint8_t state = decommit ? 0 : HOST_MEM_COMMIT | (flags & kAccess);
  for (unsigned page = first; page < end; ++page)
    pages[page] = (pages[page] & (kPlace | HOST_MEM_TILE)) | state;
  return HOST_OK;
}

HostError HostFreeMem(void* base) {
  SystemScope scope(&mutex);
  unsigned first = page_of(base), end = first + 1;
  if (base != address_of(first) || !(pages[first] & kFirstPage)) return HOST_ERROR_BAD_ADDRESS;
  while (pages[end] & kLaterPage) ++end;
  // Once the process ends, the kernel takes all of its memory back at once, and sooner than piece by piece.
  bool ending = termination_urgency() == kAllStopped;
  if (!ending && munmap(base, (end - first) * HOST_PAGE_SIZE)) return last_error();
  forget_object(first, end);
  forget_shared(base);
  return HOST_OK;
}

HostError HostQueryMem(const void* address, unsigned* size, unsigned* flags) {
  SystemScope scope(&mutex);
  unsigned page = page_of(address);
  if (!pages[page]) return query_linux(uintptr_t(address), size, flags);
  *flags = pages[page] & ~kPlace;
  unsigned stretch = HOST_PAGE_SIZE - uintptr_t(address) % HOST_PAGE_SIZE;
  while (stretch < *size && pages[++page] == (*flags | kLaterPage)) stretch += HOST_PAGE_SIZE;
  if (*size > stretch) *size = stretch;
  return HOST_OK;
}

HostError HostAllocSharedMem(void** base, const char* name, unsigned size, unsigned flags) {
  if (size == 0 || !(flags & kAccess)) return HOST_ERROR_BAD_PARAMETER;
  if (!round_to_pages(size) || size > kSharedTiles * HOST_TILE_SIZE) return HOST_ERROR_NO_MEMORY;
  SystemScope scope(&mutex);
  SharedObject object;
  if (HostError error = object.create("memory", name, HOST_PAGE_SIZE + size)) return error;
  SharedHeader header = {nullptr, size};
  if (HostError error = place_shared(object, header, flags)) {
    object.close();
    return error;
  }
  *base = header.base;
  return HOST_OK;
}

HostError HostGetSharedMem(void** base, const char* name, unsigned flags) {
  SystemScope scope(&mutex);
  SharedObject object;
  if (HostError error = object.open("memory", name)) return error;
  SharedHeader header;
  bool placed = pread(object.descriptor, &header, sizeof header, 0) == sizeof header && header.base;
  if (HostError error = placed ? map_shared(object, header, flags) : HOST_ERROR_FILE_NOT_FOUND) {
    object.close();
    return error;
  }
  *base = header.base;
  return HOST_OK;
}
