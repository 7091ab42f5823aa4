/*
 * Runs the sorting and searching functions on arrays that show what went wrong. Keys are repeated
 * through whole elements, arrays end at a protected page, and expected results can be recomputed
 * from the index. The comparison functions steer the tests: one counts its calls, one lies and one
 * jumps out of the sort. They share file-level state, so a test sets the counter or mode before it
 * calls the function under test. Later tests cover the thread's own random sequence and truncating
 * division.
 */
#include <limits.h>
#include <malloc.h>
#include <process.h>
#include <qel/sys.h>
#include <search.h>
#include <setjmp.h>
#include <string.h>

#include "check.h"

static unsigned comparisons;

static int compare_ints(const void* a, const void* b) {
  ++comparisons;
  /* Subtracting the values could overflow for distant integers; the difference of two truth values
     is just -1, 0 or 1. */
  return (*(const int*)a > *(const int*)b) - (*(const int*)a < *(const int*)b);
}

static int compare_first_bytes(const void* a, const void* b) { return *(const char*)a - *(const char*)b; }

TEST(elements_of_every_size_move_whole) {
  static const size_t sizes[] = {1, 2, 3, 4, 8, 12, 16, 24, 64, 68, 256, 300};
  for (size_t s = 0; s < COUNT_OF(sizes); ++s) {
    /* The counts grow by about a quarter: 2, 3, 4, 6, 8, 11, 14 and so on, dense where arrays are
       short. */
    for (size_t count = 2, size = sizes[s]; count < 300; count += 1 + count / 4) {
      char* array = before_protected_page(count * size);
      int tally[40] = {0};
      for (size_t i = 0; i < count; ++i) {
        int key = random_below(COUNT_OF(tally));
        ++tally[key];
        /* All bytes of an element hold its key, so an element moved in part leaves a foreign byte
           behind. */
        memset(array + i * size, key, size);
      }
      qsort(array, count, size, compare_first_bytes);
      int wrong = 0;
      for (size_t key = 0; key < COUNT_OF(tally); ++key)
        for (size_t n = tally[key] * size; n; --n) wrong += *array++ != key;
      CHECK_EQ(wrong, 0);
    }
  }
}

TEST(short_arrays_keep_the_order_of_equal_keys) {
  char pairs[] = "b1a1b2a2c1b3a3c2";
  qsort(pairs, 8, 2, compare_first_bytes);
  CHECK_STR(pairs, "a1a2a3b1b2b3c1c2");
  /* With one element, or elements of no size, there is nothing to compare; a call through the null
     pointer would crash. */
  qsort(pairs, 1, 2, NULL);
  qsort(pairs, 8, 0, NULL);
}

TEST(a_million_ordered_elements_take_n_log_n_comparisons) {
  enum { kCount = 1000000, kLog2 = 20 };
  int* array = malloc(kCount * sizeof *array);
  for (int slope = -1; slope <= 1; ++slope) {
    for (int i = 0; i < kCount; ++i) array[i] = slope * i;
    comparisons = 0;
    qsort(array, kCount, sizeof *array, compare_ints);
    /* The limit is 30,000,000, half as much again as a million times 20, for descending, equal and
       ascending input alike. */
    CHECK(comparisons < kCount * kLog2 * 3 / 2);
    int wrong = 0;
    for (int i = 1; i < kCount; ++i) wrong += array[i] - array[i - 1] != abs(slope);
    CHECK_EQ(wrong, 0);
  }
  free(array);
}

enum { kGuard = -1 };
static int lie;
static int compare_falsely(const void* a, const void* b) {
  CHECK(*(const int*)a != kGuard && *(const int*)b != kGuard);
  /* A nonzero lie is the answer to each call, while zero stands for a random answer from -1 to 1. */
  return lie ? lie : (int)random_below(3) - 1;
}

TEST(a_lying_comparison_loses_nothing) {
  enum { kCount = 500 };
  int* array = (int*)before_protected_page((kCount + 1) * sizeof *array) + 1;
  array[-1] = kGuard;
  for (lie = -1; lie <= 1; ++lie) {
    for (int i = 0; i < kCount; ++i) array[i] = i;
    qsort(array, kCount, sizeof *array, compare_falsely);
    /* An honest sort afterwards must give 0 to 499 again, so a lost or doubled element shows. The
       check starts at -1 to include the guard. */
    qsort(array, kCount, sizeof *array, compare_ints);
    for (int i = -1; i < kCount; ++i) CHECK_EQ(array[i], i);
  }
}

static jmp_buf out_of_the_sort;
static unsigned comparisons_left;
static int compare_then_leave(const void* a, const void* b) {
  /* Zero leaves at the first comparison and 7 at the eighth. A sort that needs fewer comparisons
     simply finishes. */
  if (!comparisons_left--) longjmp(out_of_the_sort, 1);
  return compare_first_bytes(a, b);
}

enum { kSortedCount = 100 };
static char sorted_array[kSortedCount * 300];

/* Sorts elements of `size` bytes until the comparison numbered `leave_at`; gives whether each is there once.
 */
static int sort_until(size_t size, unsigned leave_at) {
  /* 37 and 100 have no common factor, so the keys 0, 37, 74, 11 and so on are each of 0 to 99
     once. */
  for (int i = 0; i < kSortedCount; ++i) memset(sorted_array + i * size, (i * 37) % kSortedCount, size);
  comparisons_left = leave_at;
  if (!setjmp(out_of_the_sort)) qsort(sorted_array, kSortedCount, size, compare_then_leave);
  char seen[kSortedCount] = {0};
  for (int i = 0; i < kSortedCount; ++i)
    if (seen[(unsigned char)sorted_array[i * size]]++) return 0;
  return 1;
}

/* Left at any comparison, the array still holds each of its elements once, whatever their size. */
TEST(a_jump_out_of_a_comparison_loses_nothing) {
  static const size_t sizes[] = {4, 24, 300};
  _HeapStats before, after;
  _ustats(_reg_heap, &before);
  for (size_t s = 0; s < COUNT_OF(sizes); ++s)
    for (unsigned leave_at = 0; leave_at < 700; leave_at += 7)
      if (!CHECK(sort_until(sizes[s], leave_at))) return;
  _ustats(_reg_heap, &after);
  CHECK_EQ(after.used, before.used);
}

TEST(large_elements_need_memory) {
  static char array[2][300] = {"b", "a"};
  _Heap usual = _udefault(_ucreate(before_protected_page(256), 256, 0, _HEAP_REGULAR, NULL, NULL));
  errno = 0;
  qsort(array, 2, sizeof *array, compare_first_bytes);
  /* The usual heap comes back before the check. The 256-byte heap cannot hold even one element of
     300, and the failed sort must leave "b" in front. */
  _udefault(usual);
  CHECK(errno == ERT_NOMEM && array[0][0] == 'b');
}

TEST(binary_search_finds_each_element_and_no_gap) {
  for (int count = 0; count <= 20; ++count) {
    int* array = (int*)before_protected_page(20 * sizeof *array) + 20 - count;
    for (int i = 0; i < count; ++i) array[i] = 2 * i + 1;
    for (int key = 0; key <= 2 * count; ++key) {
      comparisons = 0;
      CHECK(bsearch(&key, array, count, sizeof key, compare_ints) == (key % 2 ? &array[key / 2] : NULL));
      /* Twenty elements allow five comparisons, since 32 is at most 41 and 64 is not; an empty
         array allows none. */
      CHECK(1 << comparisons <= 2 * count + 1);
    }
  }
}

TEST(linear_search_appends_once) {
  int array[4] = {5, 7, 5}, five = 5, nine = 9;
  size_t count = 3;
  CHECK(_lfind(&five, array, &count, sizeof five, compare_ints) == array);
  CHECK(!_lfind(&nine, array, &count, sizeof nine, compare_ints));
  for (int i = 0; i < 2; ++i) CHECK(_lsearch(&nine, array, &count, sizeof nine, compare_ints) == array + 3);
  CHECK(count == 4 && array[3] == 9);
}

static void draw(void* result) { *(int*)result = rand(); }

TEST(each_thread_has_its_own_sequence) {
  int fresh = 0;
  srand(0);
  /* The new thread never calls srand, so it starts as if seeded with 1, whatever seed the caller
     has set. */
  _SysWaitThread(_beginthread(draw, NULL, 0, &fresh));
  CHECK_EQ(fresh, 16838);
  CHECK_EQ(rand(), 0);
  CHECK_EQ(rand(), 21468);
}

TEST(division_truncates) {
  CHECK(div(-7, 2).quot == -3 && div(-7, 2).rem == -1);
  CHECK(ldiv(7, -2).quot == -3 && ldiv(7, -2).rem == 1);
  CHECK(lldiv(LLONG_MIN, 10).quot == LLONG_MIN / 10 && lldiv(LLONG_MIN, 10).rem == -8);
  CHECK(labs(LONG_MIN) == LONG_MIN && llabs(-(1LL << 40)) == 1LL << 40);
}
