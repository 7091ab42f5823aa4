// Four regions far beyond the end of any file stand for "reads", "writes", "denies reading" and "denies
// writing". An opener locks one byte in each region that describes it, then looks for anybody else's lock
// in the opposing regions. Locking first means that of two racing openers at least one sees the other.
// The locks belong to the open file description, so Linux drops them with its last descriptor.
#include "sharing.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

enum Region { kReads, kWrites, kDeniesReading, kDeniesWriting, kRegions };

constexpr off_t kFirstRegion = off_t{1} << 62, kRegionSize = off_t{1} << 56;

Region opposite(Region region) { return Region(region ^ 2); }

flock range(short type, Region region, off_t offset, off_t length) {
  return {type, SEEK_SET, kFirstRegion + region * kRegionSize + offset, length, 0};
}

// The openers of one file in this process claim one at a time, and one that is refused takes its marks back
// before the next looks: else two that race for the file could each see the other and both be refused.
// Openers of other files mostly go by another mutex of these.
struct ClaimMutex {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
};
ClaimMutex claim_mutexes[64];

pthread_mutex_t* claim_mutex_of(ino_t file) {
  return &claim_mutexes[file % (sizeof claim_mutexes / sizeof *claim_mutexes)].mutex;
}

pthread_mutex_t child_start_mutex = PTHREAD_MUTEX_INITIALIZER;
// Linux lets the parent go on a moment before it has dropped the child's copies. By this time it has.
uint64_t settled_ms;

bool is_marked(int descriptor, Region first, int count) {
  auto look = [=] {
    flock other = range(F_WRLCK, first, 0, count * kRegionSize);
    return fcntl(descriptor, F_OFD_GETLK, &other) == 0 && other.l_type != F_UNLCK &&
           other.l_start >= kFirstRegion;
  };
  if (!look()) return false;
  // The mark may be that of a handle just closed, which a child that is being started still holds.
  SystemScope scope(&child_start_mutex);
  for (; look(); HostSleep(1))
    if (now_ms() >= settled_ms) return true;
  return false;
}

}  // namespace

ChildStart::ChildStart() : scope_(&child_start_mutex) {}

ChildStart::~ChildStart() {
  constexpr unsigned kSettlingMs = 100;
  settled_ms = now_ms() + kSettlingMs;
}

bool claim_sharing(int descriptor, ino_t file, unsigned mode) {
  unsigned access = mode & HOST_ACCESS_MASK, deny = mode & HOST_DENY_MASK;
  const bool claims[kRegions] = {
      access != HOST_ACCESS_WRITE,
      access != HOST_ACCESS_READ,
      deny == HOST_DENY_READ_WRITE || deny == HOST_DENY_READ,
      deny == HOST_DENY_READ_WRITE || deny == HOST_DENY_WRITE,
  };

  // A write-only descriptor can take only exclusive locks, so each opener has a byte of its own.
  static unsigned serial;
  SystemScope scope(claim_mutex_of(file));
  off_t own_byte = off_t{getpid()} << 32 | __atomic_add_fetch(&serial, 1, __ATOMIC_RELAXED);
  auto mark = [&](short type) {
    for (Region region = kReads; region < kRegions; region = Region(region + 1)) {
      flock own = range(type, region, own_byte, 1);
      if (claims[region] && fcntl(descriptor, F_OFD_SETLK, &own)) return false;
    }
    return true;
  };
  // On a file system without locks, or under a Linux program's lock on the whole file, all is shared.
  if (!mark(claims[kReads] ? F_RDLCK : F_WRLCK)) return true;
  for (Region region = kReads; region < kRegions; region = Region(region + 1))
    if (claims[region] && is_marked(descriptor, opposite(region), 1)) {
      mark(F_UNLCK);
      return false;
    }
  return true;
}

HostError test_unused(const char* path) {
  int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    // Without a descriptor nobody's marks can be seen, and a file in use must not pass for a free one.
    HostError error = last_error();
    return error == HOST_ERROR_TOO_MANY_HANDLES ? error : HOST_OK;
  }
  bool used = is_marked(descriptor, kReads, kRegions);
  close(descriptor);
  return used ? HOST_ERROR_SHARING : HOST_OK;
}
