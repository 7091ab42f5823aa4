/*
 * Translates Linux errors, tells from a thread's registers where it stands in a system call, looks
 * up mappings, keeps the host's own descriptors apart and waits on futexes. The constructor finds
 * the kernel's entry before the two register tests can rely on it. The clock and futex functions
 * go through system_call() and leave errno alone, while find_mapping() and the descriptor
 * functions use the system library.
 */
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/futex.h>
#include <stdio.h>
#include <sys/auxv.h>
#include <time.h>
#include <unistd.h>

HostError host_error(int linux_error) {
  switch (linux_error) {
    case 0: return HOST_OK;
    case ENOENT: return HOST_ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return HOST_ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return HOST_ERROR_TOO_MANY_HANDLES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY: return HOST_ERROR_ACCESS_DENIED;
    case EBADF: return HOST_ERROR_BAD_HANDLE;
    case ENOMEM: return HOST_ERROR_NO_MEMORY;
    case ENOEXEC: return HOST_ERROR_BAD_FORMAT;
    case EXDEV: return HOST_ERROR_OTHER_DEVICE;
    case ETXTBSY: return HOST_ERROR_SHARING;
    case EINVAL: return HOST_ERROR_BAD_PARAMETER;
    case EINTR: return HOST_ERROR_INTERRUPTED;
    case EBUSY: return HOST_ERROR_DEVICE_IN_USE;
    case EPIPE: return HOST_ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return HOST_ERROR_DISK_FULL;
    case ECHILD: return HOST_ERROR_NO_CHILDREN;
    case ESPIPE: return HOST_ERROR_SEEK_ON_DEVICE;
    case ENAMETOOLONG: return HOST_ERROR_NAME_TOO_LONG;
    case EOVERFLOW: return HOST_ERROR_FILE_TOO_LARGE;
    case EFAULT: return HOST_ERROR_BAD_ADDRESS;
    case ETIMEDOUT: return HOST_ERROR_TIMEOUT;
    default: return HOST_ERROR_GENERAL;
  }
}

HostError last_error() { return host_error(errno); }

namespace {

// Before the vDSO's entry enters the kernel it saves three registers, above which lies the address that it
// returns to; the entry takes fewer bytes than this.
constexpr unsigned kEntrySavedWords = 3, kLargestEntry = 64;

bool in_system_call(uintptr_t address) {
  return address >= uintptr_t(raw_system_call) && address < uintptr_t(raw_system_call_end);
}

// Where the entry goes on once the kernel is back: past its int $0x80, where the faster ways in return too.
uintptr_t kernel_return;

// The vDSO's way into the kernel, where the kernel gives one. Found first, for the other constructors' calls.
[[gnu::constructor(101)]] void find_kernel_entry() {
  constexpr uint8_t kInterrupt = 0xCD, kToKernel = 0x80;
  if (uintptr_t entry = getauxval(AT_SYSINFO)) kernel_entry = entry;
  auto* code = reinterpret_cast<const uint8_t*>(kernel_entry);
  // Stops at the first match. An interrupt at offset 14 gives the entry plus 16, just past the
  // two-byte instruction. Without a match `kernel_return` stays 0, and holds_read_bytes() goes by
  // raw_read's own code alone.
  for (unsigned i = 0; !kernel_return && i + 1 < kLargestEntry; ++i)
    if (code[i] == kInterrupt && code[i + 1] == kToKernel) kernel_return = kernel_entry + i + 2;
}

}  // namespace

bool waits_for_kernel(const HostContext& context) {
  if (in_system_call(context.eip)) return true;
  // The subtraction is unsigned, so an address below the entry wraps to a huge distance and fails
  // too.
  if (in_system_call(kernel_entry) || context.eip - kernel_entry >= kLargestEntry) return false;
  auto* stack = reinterpret_cast<const uintptr_t*>(context.esp);
  // Other code may enter the kernel by the same entry, so the return address decides. It lies
  // under zero to three saved registers, depending on how far the entry has come.
  for (unsigned i = 0; i <= kEntrySavedWords; ++i)
    if (in_system_call(stack[i])) return true;
  return false;
}

bool holds_read_bytes(const HostContext& context) {
  // The result of a call comes back in eax: zero means that nothing was read, a negative number is
  // an error.
  if (long(context.eax) <= 0) return false;
  if (context.eip >= uintptr_t(raw_read_back) && context.eip < uintptr_t(raw_read_kept)) return true;
  // Before this point eax still holds the number of the call, which would pass for a count of
  // bytes.
  bool past_kernel =
      kernel_return && context.eip >= kernel_return && context.eip - kernel_entry < kLargestEntry;
  if (!past_kernel) return false;
  auto* stack = reinterpret_cast<const uintptr_t*>(context.esp);
  for (unsigned i = 0; i <= kEntrySavedWords; ++i)
    if (stack[i] == uintptr_t(raw_read_back)) return true;
  return false;
}

HostError find_mapping(uintptr_t address, Mapping& mapping) {
  FILE* maps = fopen("/proc/self/maps", "re");
  if (!maps) return last_error();
  unsigned long long start, end;
  bool found = false;
  // "%4s" and its zero just fill `access`. The rest of the line is skipped without being counted,
  // hence 3. `access` changes with each line read, even when no line holds the address.
  while (!found && fscanf(maps, "%llx-%llx %4s%*[^\n]", &start, &end, mapping.access) == 3)
    found = address >= start && address < end;
  fclose(maps);
  if (!found) return HOST_ERROR_BAD_ADDRESS;
  mapping.start = start;
  mapping.end = end;
  return HOST_OK;
}

// A bit for each private descriptor below the bound; the kernel gives out the lowest free numbers from 256
// on, so those above it are never in practice.
constexpr int kTrackedDescriptors = 1 << 16;
uint32_t private_descriptors[kTrackedDescriptors / 32];

void mark_private(int descriptor, bool mark) {
  // Also takes the -1 of a failed copy.
  if (descriptor < 0 || descriptor >= kTrackedDescriptors) return;
  // Descriptor 300 is bit 12 of word 9. Its neighbours share the word, so the change must be
  // atomic, or two threads could undo each other's marks.
  uint32_t& word = private_descriptors[descriptor / 32];
  uint32_t bit = 1u << descriptor % 32;
  mark ? __atomic_fetch_or(&word, bit, __ATOMIC_SEQ_CST) : __atomic_fetch_and(&word, ~bit, __ATOMIC_SEQ_CST);
}

bool is_private(int descriptor) {
  return descriptor >= 0 && descriptor < kTrackedDescriptors &&
         __atomic_load_n(&private_descriptors[descriptor / 32], __ATOMIC_SEQ_CST) >> descriptor % 32 & 1;
}

int private_copy(int descriptor) {
  constexpr int kOutOfTheWay = 256, kAfterStandardHandles = 3;
  int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, kOutOfTheWay);
  // The first try fails where the limit on descriptors is 256 or lower; this one still keeps clear
  // of the standard handles.
  if (copy < 0) copy = fcntl(descriptor, F_DUPFD_CLOEXEC, kAfterStandardHandles);
  mark_private(copy, true);
  return copy;
}

void close_private(int descriptor) {
  // Before the close: afterwards another thread may already have been given the number, and its
  // mark would be lost.
  mark_private(descriptor, false);
  close(descriptor);
}

// Closes the original even when the copy fails, so the caller must not use or close it again.
int make_private(int descriptor) {
  int copy = private_copy(descriptor);
  close(descriptor);
  return copy;
}

static constexpr int64_t kNsPerSecond = 1'000'000'000;

static timespec monotonic_time() {
  timespec now;
  system_call(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
  return now;
}

uint64_t now_ms() {
  timespec now = monotonic_time();
  return uint64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

int64_t Deadline::now_ns() {
  timespec now = monotonic_time();
  return now.tv_sec * kNsPerSecond + now.tv_nsec;
}

// A waiter and its waker must name the same kind, or the wake-up does not reach the sleeper.
static int futex_operation(int operation, Futex kind) {
  return kind == Futex::kPrivate ? operation | FUTEX_PRIVATE_FLAG : operation;
}

bool Deadline::wait(const unsigned& word, unsigned value, Futex kind) const {
  timespec left;
  if (end_ != kNever) {
    // The kernel takes a span, not a moment, so it is worked out anew at each call: 2.5 s left
    // gives {2, 500000000}.
    int64_t ns = end_ - now_ns();
    if (ns <= 0) return false;
    left = {time_t(ns / kNsPerSecond), long(ns % kNsPerSecond)};
  }
  // The kernel compares the word with `value` before it sleeps, so a change made since the caller
  // looked is not missed. The result is dropped: a wake-up, a signal and a timeout all give true,
  // and the caller looks at the word again. The next call reports a deadline that has passed.
  system_call(SYS_futex, &word, futex_operation(FUTEX_WAIT, kind), value, end_ == kNever ? nullptr : &left);
  return true;
}

void wake_all(const unsigned& word, Futex kind) {
  system_call(SYS_futex, &word, futex_operation(FUTEX_WAKE, kind), INT_MAX);
}

void wake_one(const unsigned& word, Futex kind) {
  system_call(SYS_futex, &word, futex_operation(FUTEX_WAKE, kind), 1);
}
