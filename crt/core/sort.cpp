// qsort: quicksort with a pseudo-random pivot and a hole partition, and insertion sort for short ranges.
// Every scan is bounded by position alone, so a comparison that contradicts itself cannot lead it astray.
#include <qel/compiler.h>
#include <stdlib.h>

#include "core/error.h"
#include "core/guard.h"

namespace {

using Compare = int(const void*, const void*);

constexpr size_t kShortRange = 8;
constexpr size_t kLargestOnStack = 256;
// The larger part waits and the smaller goes on, so each waiting range halves what is left.
constexpr size_t kMostPending = 31;

struct Range {
  char* first;
  size_t count;
};

// How an element moves: in one piece of a common size, by words, or by the copy function.
enum class Mover { kWhole, kWords, kCopy };

// Up to this size, a record whose size is a multiple of a word moves more quickly by words than by a call.
constexpr size_t kLargestByWords = 64;
using Word = uint32_t __attribute__((may_alias, aligned(1)));

// `kSize` is the size of an element that moves whole, else 0.
template <Mover kMover, size_t kSize = 0>
class Sorter {
 public:
  Sorter(size_t size, Compare* compare, void* held, char*& hole)
      : size_(size), compare_(compare), held_(held), hole_(hole) {}

  void sort(Range range) {
    Range pending[kMostPending];
    size_t waiting = 0;
    for (;;) {
      while (range.count > kShortRange) {
        char* pivot = partition(range);
        Range left = {range.first, size_t(pivot - range.first) / size()};
        Range right = {pivot + size(), range.count - left.count - 1};
        if (left.count > right.count) swap(left, right);
        pending[waiting++] = right;
        range = left;
      }
      insertion_sort(range);
      if (waiting == 0) return;
      range = pending[--waiting];
    }
  }

 private:
  size_t size() const { return kMover == Mover::kWhole ? kSize : size_; }

  void move(void* to, const void* from) const {
    if constexpr (kMover == Mover::kWhole) {
      __builtin_memcpy(to, from, kSize);
    } else if constexpr (kMover == Mover::kWords) {
      for (size_t offset = 0; offset < size_; offset += sizeof(Word))
        *at<Word>(to, offset) = *at<const Word>(from, offset);
    } else {
      _pfmemcpy(to, from, size_);
    }
  }

  void insertion_sort(Range range) const {
    char* end = range.first + range.count * size();
    for (char* next = range.first + size(); next < end; next += size()) {
      char* place = next;
      while (place != range.first && compare_(place - size(), next) > 0) place -= size();
      if (place == next) continue;
      move(held_, next);
      for (char* hole = next; hole != place; hole -= size()) move(hole, hole - size());
      move(place, held_);
    }
  }

  char* choose_pivot(Range range) {
    constexpr unsigned kPeriod = 7875;
    random_ = (211 * random_ + 1663) % kPeriod;
    // span * random_ / kPeriod, in two steps so that the product cannot wrap.
    size_t span = range.count - 1;
    return range.first + (span / kPeriod * random_ + span % kPeriod * random_ / kPeriod) * size();
  }

  // Gives the pivot's final place. The hole is at `left` and at `right` in turn, and `hole_` says where while
  // the comparisons run.
  char* partition(Range range) {
    char *left = range.first, *right = left + (range.count - 1) * size();
    char* pivot = choose_pivot(range);
    move(held_, pivot);
    move(pivot, left);
    hole_ = left;
    while (left != right) {
      while (left != right && compare_(held_, right) < 0) right -= size();
      if (left == right) break;
      move(left, right);
      hole_ = right;
      do left += size();
      while (left != right && compare_(held_, left) > 0);
      if (left == right) break;
      move(right, left);
      hole_ = left;
      right -= size();
    }
    move(left, held_);
    hole_ = nullptr;
    return left;
  }

  const size_t size_;
  Compare* const compare_;
  void* const held_;  // the one element that is out of the array
  char*& hole_;       // where it belongs while it is out, else null
  unsigned random_ = 0;
};

void sort(Range all, size_t size, Compare* compare, void* held, char*& hole) {
  switch (size) {
    case 1: return Sorter<Mover::kWhole, 1>(size, compare, held, hole).sort(all);
    case 2: return Sorter<Mover::kWhole, 2>(size, compare, held, hole).sort(all);
    case 4: return Sorter<Mover::kWhole, 4>(size, compare, held, hole).sort(all);
    case 8: return Sorter<Mover::kWhole, 8>(size, compare, held, hole).sort(all);
    case 16: return Sorter<Mover::kWhole, 16>(size, compare, held, hole).sort(all);
  }
  if (size % sizeof(Word) == 0 && size <= kLargestByWords)
    return Sorter<Mover::kWords>(size, compare, held, hole).sort(all);
  Sorter<Mover::kCopy>(size, compare, held, hole).sort(all);
}

// A comparison may leave the sort by a jump or a C++ exception. The element that is out of the array then
// goes back into its hole, so that the array still holds each of its elements once, and a buffer from the
// heap is freed. A C++ exception's clause runs before the unwind, and sees the array: the element goes back
// as the search passes, since the sort will never go on.
struct Interruption : HandlerFrame {
  Interruption(void* held, size_t size, bool owned)
      : HandlerFrame(on_unwind), held(held), size(size), owned(owned) {}

  static int on_unwind(HostExceptionReport* report, HostExceptionRegistration* record, HostContext*, void*) {
    auto* sort = static_cast<Interruption*>(record);
    if (!leaves_for_good(*report)) return HOST_CONTINUE_SEARCH;
    if (sort->hole) __builtin_memcpy(sort->hole, sort->held, sort->size);
    sort->hole = nullptr;
    if (report->flags & HOST_REPORT_UNWINDING && sort->owned) free(sort->held);
    return HOST_CONTINUE_SEARCH;
  }

  void* const held;
  const size_t size;
  const bool owned;
  char* hole = nullptr;
};

}  // namespace

extern "C" void qsort(void* base, size_t count, size_t size, Compare* compare) {
  if (count < 2 || size == 0) return;
  alignas(16) char on_stack[kLargestOnStack];
  void* held = size <= sizeof on_stack ? on_stack : malloc(size);
  if (!held) {
    errno = ERT_NOMEM;
    return;
  }
  Interruption interruption(held, size, held != on_stack);
  sort({static_cast<char*>(base), count}, size, compare, held, interruption.hole);
  if (held != on_stack) free(held);
}
