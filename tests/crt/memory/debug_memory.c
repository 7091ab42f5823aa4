/*
 * Damages heaps in chosen ways and checks that the debugging run-time notices, names the fault and
 * names the function or source line behind it. Most tests build a new heap, then run an action
 * through output_of, which sends the run-time's messages to a file, survives an abort by a jump,
 * and hands back the text for has to search. The heap, the abort flag and the records found by a
 * walk are file-wide statics, so a test must read them before the next action replaces them.
 * Scenarios cover reports from library calls, signal handlers, several threads, a debugger's
 * buffer and mutated symbol files.
 */
#define QEL_DEBUG_MEMORY
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <qel/debugger.h>
#include <qel/sys.h>
#include <share.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "check.h"

// Keeps a function from being inlined or cloned, so that it has a frame and a name of its own for
// reports to show, as in " misuse + ".
#define OWN_FRAME __attribute__((noipa))

static jmp_buf after_abort;
static int aborted;

// Leaving by a jump keeps abort from ending the process. The signal number is nonzero, so setjmp's
// second return skips the action.
static void on_abort(int number) { longjmp(after_abort, number); }

/* What the run-time prints during action(argument). Sets `aborted`. */
static const char* output_of(void (*action)(int), int argument) {
  static int handle;
  // Truncation leaves only this action's output in the file, and binary mode keeps the "\r\n" that
  // some checks compare.
  handle = _sopen("log", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, SH_DENYNO, S_IWRITE);
  _set_crt_msg_handle(handle);
  signal(SIGABRT, on_abort);
  // Set before the action and cleared only if it returns, so a jump out of abort leaves it at 1.
  aborted = 1;
  if (!setjmp(after_abort)) {
    action(argument);
    aborted = 0;
  }
  _set_crt_msg_handle(2);
  _close(handle);
  return read_file("log", NULL);
}

static int has(const char* text, const char* part) {
  if (strstr(text, part)) return 1;
  say("no \""), say(part), say("\" in:\n"), say(text);
  return 0;
}

static _Heap heap;

static void fresh_heap(void) {
  enum { kSize = 1 << 17 };
  heap = _ucreate(before_protected_page(kSize), kSize, 1, _HEAP_REGULAR, NULL, NULL);
}

static void dump_delta(int bytes) { _udump_allocated_delta(heap, bytes); }

TEST(blocks) {
  char* block = malloc(5);
  // Five bytes of fill are followed by the guard 0xBADDBEEF in little-endian order, nine bytes in
  // all, while _msize still gives the five asked for.
  CHECK(memcmp(block, "\xAA\xAA\xAA\xAA\xAA\xEF\xBE\xDD\xBA", 9) == 0 && _msize(block) == 5);
  // In 32 bits 0x10001 * 0x10001 wraps to 0x20001, so an unchecked product would yield a block
  // that is far too small. The refused realloc must leave the block alone, as the next line uses
  // it.
  CHECK(!malloc(0) && !malloc(-12) && !realloc(block, -64) && !calloc(0x10001, 0x10001));
  // "ab", two characters of "cdef" and the terminator fill the five bytes exactly; one more would
  // hit the guard.
  block = realloc(strncat(strcpy(block, "ab"), "cdef", 2), 40);
  CHECK_STR(block, "abcd");
  free(block);
  CHECK_EQ(block[30], 0xFB);
  (free)((realloc)(calloc(3, 3), 90));
  // Parentheses stop a function-like macro from expanding, so this calls the plain function.
  // Blocks from either form must be accepted by the other.
  free((malloc)(7));
  char* large = _tmalloc(100000);
  _tfree(memset(large, 1, 100000));
  CHECK(_heapchk() == _HEAPOK && _heapmin() == 0 && _theapmin() == 0);
}

static void churn(__attribute__((unused)) void* argument) {
  void* blocks[400];
  for (size_t i = 0; i < COUNT_OF(blocks); ++i) blocks[i] = malloc(i + 1);
  for (size_t i = 0; i < COUNT_OF(blocks); ++i) i % 2 ? free(blocks[i]) : (free)(blocks[i]);
}

// The main thread keeps 1000 blocks while two threads hold up to 400 each, so as many as 1800 are
// live at once.
TEST(threads_and_table_growth) {
  static void* held[1000];
  unsigned threads[2];
  for (size_t i = 0; i < COUNT_OF(held); ++i) held[i] = malloc(8);
  for (int i = 0; i < 2; ++i) CHECK(!_SysCreateThread(&threads[i], churn, NULL, 1 << 17, 0, NULL));
  for (int i = 0; i < 2; ++i) _SysWaitThread(threads[i]);
  for (size_t i = 0; i < COUNT_OF(held); ++i) free(held[i]);
}

static const char* first_record;
static size_t seen_line;

static int note_entry(const void* address, size_t size, int entry, int status, const char* file,
                      size_t line) {
  // None of the sizes that misuse requests is 12, which lets this pick out a record of the debug
  // layer. The first match sticks until misuse clears the pointer.
  if (entry == _USEDENTRY && size == 12 && !status && !first_record) first_record = address;
  if (file) seen_line = line;
  free(malloc(1)); /* must not wait for the walk that it is part of */
  return 0;
}

// Scans upward from the heap's start without a limit, so the value must be present, and its first
// occurrence must be the wanted word.
static size_t* control_word(size_t value) {
  size_t* word = (size_t*)heap;
  while (*word != value) ++word;
  return word;
}

// Entry i is the text expected from case i of misuse, so the two must stay in step, 0 to 25.
static const char* const kDamage[] = {"past its end",
                                      "header of the block",
                                      "header of the block",
                                      "header of the block",
                                      "header of the block",
                                      "header of the block",
                                      "own records",
                                      "own records",
                                      "own records",
                                      "own records",
                                      "Free memory",
                                      "damaged link",
                                      "free blocks do not add up",
                                      "pages do not add up",
                                      "a pool page was",
                                      "is not a heap",
                                      "destroyed",
                                      "not the address",
                                      "not the address",
                                      "not the address",
                                      "freed already",
                                      "not the address",
                                      "freed already",
                                      "past its end",
                                      "past its end",
                                      "pages do not add up"};

static OWN_FRAME void misuse(int which) {
  char *block = _debug_umalloc(heap, 20, "origin.c", 77), *lower = (_umalloc)(heap, 40),
       *plain = (_umalloc)(heap, 40);
  // The comma operator sets up the pool between the two allocations: hole comes from the ordinary
  // store, slot from the pool.
  char *hole = (_umalloc)(heap, 60), *slot = (_upool(heap, 1, 8, 4, 0), (_umalloc)(heap, 8));
  _HeapStats stats;
  (_ufree)(hole);
  // Taken after the last allocation and free, so that control_word can search for the current
  // totals.
  _ustats(heap, &stats);
  first_record = NULL;
  _uheap_walk(heap, note_entry);
  switch (which) {
    case 0: block[20] = 0; break;
    case 1: block[-1] = 1; break;
    case 2: block[-8] ^= 4; break;
    case 3: block[-12] ^= 16; break;
    case 4: block[-13] = 1; break;
    case 5: plain[-4] ^= 16; break;
    case 6: ((char*)first_record)[3] = '?'; break;
    case 7: ((char*)first_record)[8] ^= 1; break;
    case 8: ((char*)heap)[_HEAP_MIN_SIZE] = 0; break;
    case 9: ((char*)heap)[_HEAP_MIN_SIZE - 1] = 0; break;
    case 10: hole[0] = 'x'; break;
    case 11: hole[-13] = 1; break;
    case 12: control_word(stats.added)[1] -= 16; break;
    case 13: *control_word(stats.added) += 16; break;
    case 14: ((char**)slot)[-1][16] ^= 2; break;
    case 15: _umalloc(NULL, 1); break;
    case 16: _udestroy(heap, 1); break;
    case 17: free((void*)0x100); break;
    case 18: free(block + 1); break;
    case 19: free(lower), free(plain), free(plain); break;
    case 20: free(block), free(block); break;
    // Copies the word before slot to the word before slot + 8. The false address then carries a
    // believable link and must be refused on other grounds.
    case 21: ((char**)slot)[1] = ((char**)slot)[-1], free(slot + 8); break;
    case 22: free(block + 16); break;
    // Returns without the final heap check, so free itself must find the overwritten guard.
    case 23: block[20] = 0, (free)(block); return;
    // Clears the 20 bytes and one guard byte. Nothing follows, so the report must come from the
    // memset call.
    case 24: _udefault(heap), memset(block, 0, 21); return;
    case 25: *control_word(stats.pool_page_bytes) += 16; break;
  }
  _uheap_check(heap);
}

TEST(every_kind_of_damage) {
  for (size_t i = 0; i < COUNT_OF(kDamage); ++i) {
    fresh_heap();
    const char* report = output_of(misuse, i);
    // Yields i on success and -1 otherwise, so a failed comparison shows which case went wrong.
    CHECK_EQ(aborted && has(report, kDamage[i]) && has(report, " misuse + ") ? (int)i : -1, i);
    if (i == 0) {
      CHECK(has(report, "allocated at line 77 of origin.c.\r\n                       misuse + "));
      seen_line = 0;
      // The abort was jumped out of, so the guard is still broken and a walk must find it again,
      // with its source line.
      CHECK(_uheap_walk(heap, note_entry) == _HEAPBADNODE && seen_line == 77);
    }
    // Undoes the default heap set by case 24, which cannot restore it because it leaves by a jump.
    _udefault(_runtime_heap());
  }
}

TEST(delta_dumps_and_long_names) {
  static char name[400];
  fresh_heap();
  _debug_ucalloc(heap, 1, 3, memset(name, 'n', sizeof name - 1), 5);
  // Address 8 is no readable string; the dump must describe this block as allocated without a
  // name.
  _debug_umalloc(heap, 1, (char*)8, 6);
  const char* dump = output_of(dump_delta, 2);
  CHECK(has(dump, "size 0x00000003 (3)\r\nIt was allocated at line 5 of nnn") &&
        has(dump, "Contents: 0000 "));
  CHECK(has(dump, "allocated in a call without"));
  // A delta covers blocks new since the previous dump, so a second one lists none.
  CHECK(!strstr(output_of(dump_delta, 2), "Block at"));
}

static OWN_FRAME void allocate_below(void* older_frame) {
  // The word at the frame address links to the caller's frame. It is replaced by a bad address, or
  // by its own address for NULL, which makes an endless chain, and is put back before returning.
  void *volatile *link = __builtin_frame_address(0), *saved = *link;
  *link = older_frame ? older_frame : (void*)link;
  _umalloc(heap, 1);
  *link = saved;
}

TEST(damaged_frame_chains) {
  void* const links[] = {NULL, (void*)4, (void*)-4, (void*)0xFFFFF000};
  for (size_t i = 0; i < COUNT_OF(links); ++i) {
    fresh_heap();
    allocate_below(links[i]);
    const char* dump = output_of(dump_delta, 0);
    CHECK(has(dump, " allocate_below + ") && !strstr(dump, " main + "));
  }
}

TEST(behind_the_plain_names) {
  CHECK_EQ(_DEBUG_ENTRIES->set_heap_debug(1), 0);
  char* block = (malloc)(2);
  CHECK(_heapdbg && block[1] == 0xAA && block[2] == 0xEF);
  // The setter returns the former setting. The block made while debugging was on is then freed
  // with it off.
  CHECK_EQ(_DEBUG_ENTRIES->set_heap_debug(0), 1);
  (free)(block);
  CHECK(!_debug_mem_ptr && _umalloc_ptr == _umalloc);
}

SCENARIO(damage_found_in_putenv) {
  static char names[20][8];
  char* block = malloc(1);
  block[1] = 0;
  _DEBUG_ENTRIES->set_heap_debug(1);
  for (int i = 0; i < 20; ++i) sprintf(names[i], "V%d=1", i), _putenv(names[i]);
}

static char* damaged;

static void free_damaged(int number) {
  (void)number;
  free(damaged);
}

/* The handler's call stack leads through the code to which the kernel has it return. */
SCENARIO(damage_found_in_a_signal_handler) {
  damaged = malloc(1);
  damaged[1] = 0;
  signal(SIGINT, free_damaged);
  send_linux_signal(LINUX_CTRL_C);
  // Gives the signal up to ten seconds to arrive.
  for (int waited = 0; waited < 10000; waited += 10) _SysSleep(10);
}

static void allocate(int size) { _umalloc(heap, size); }

SCENARIO(thinned_checks) {
  fresh_heap();
  char* block = _umalloc(heap, 1);
  block[1] = 0;
  // The allocation above was occasion 1. Damage goes unseen at 2 to 4, is found at 5, then at
  // every third occasion; aborted calls count too.
  for (int occasion = 2; occasion <= 11; ++occasion) {
    output_of(allocate, 1);
    CHECK_EQ(aborted, occasion == 5 || occasion == 8 || occasion == 11);
  }
}

enum { kWaitingThreads = 4 };
static unsigned waiting_threads[kWaitingThreads];
static int threads_started;

static void allocate_once(__attribute__((unused)) void* argument) {
  // Counted before the allocation, which blocks while the walk holds the heap; counting afterwards
  // would leave the visitor waiting forever.
  __atomic_add_fetch(&threads_started, 1, __ATOMIC_SEQ_CST);
  _umalloc(heap, 1);
}

/* Called with the heap locked, for the damage that the walk found. */
static int start_waiting_threads(const void* address, size_t size, int entry, int status, const char* file,
                                 size_t line) {
  (void)address, (void)size, (void)entry, (void)file, (void)line;
  // Acts once, at the first damaged entry: by the next visit the counter has reached four.
  if (!status || threads_started) return 0;
  for (int i = 0; i < kWaitingThreads; ++i)
    CHECK(!_SysCreateThread(&waiting_threads[i], allocate_once, NULL, 1 << 16, 0, NULL));
  while (__atomic_load_n(&threads_started, __ATOMIC_SEQ_CST) < kWaitingThreads) _SysSleep(1);
  _SysSleep(100); /* for each to reach the lock */
  return 0;
}

/* Every thread meets the damage once the walk lets go of the heap; the first report ends the process. */
SCENARIO(damage_met_by_threads) {
  fresh_heap();
  char* block = _umalloc(heap, 1);
  block[1] = 0;
  CHECK_EQ(_uheap_walk(heap, start_waiting_threads), _HEAPBADNODE);
  for (int i = 0; i < kWaitingThreads; ++i) _SysWaitThread(waiting_threads[i]);
}

SCENARIO(copied_names) {
  char name[] = "gone.c";
  fresh_heap();
  _debug_umalloc(heap, 1, name, 3);
  _debug_umalloc(heap, 1, "", 4);
  // The dump must still say "gone.c", which shows that the name was copied at allocation.
  name[0] = 'x';
  const char* dump = output_of(dump_delta, 0);
  CHECK(has(dump, "line 3 of gone.c") && !strstr(dump, " + "));
  *control_word(0xBEEFDDDD) = 0; /* the tag of the first name */
  CHECK(has(output_of(allocate, 1), "own records") && aborted);
}

SCENARIO(debugger) {
  char* block = _debug_malloc(4, "origin.c", 77);
  _DebugMsgBuffer* buffer = _zorp_heap_check();
  CHECK(buffer->sound && buffer->count == 0);
  block[4] = 0;
  // The second check refills the same buffer, so the earlier pointer shows the new result.
  CHECK(!_zorp_heap_check()->sound && !buffer->busy && buffer->signature == _DEBUG_SIGNATURE);
  const int numbers[] = {73, 156, 166, -1, 82, -1, 84};
  CHECK_EQ(buffer->count, COUNT_OF(numbers));
  for (size_t i = 0; i < COUNT_OF(numbers); ++i) CHECK_EQ(buffer->messages[i].number, numbers[i]);
  CHECK_STR(buffer->messages[2].body.inserts.second, "origin.c");
  say("reporting\n");
  _heap_check();
}

/* A frame in the library makes the reader open the program's file anew. */
static void dump_anew(int bytes) {
  _DEBUG_ENTRIES->set_heap_debug(1);
  // Makes the plain malloc draw on the heap that is dumped; the former default returns before the
  // dump runs.
  _Heap previous = _udefault(heap);
  void* block = (malloc)(1);
  _udefault(previous);
  _DEBUG_ENTRIES->set_heap_debug(0);
  dump_delta(bytes);
  free(block);
}

SCENARIO(symbol_files) {
  static const char kName[] = "debug_memory.sym.EXE";
  static char sound[1 << 16], mutant[sizeof sound];
  size_t size;
  const char* contents = read_file(kName, &size);
  if (!CHECK(size < sizeof sound)) return;
  memcpy(sound, contents, size);
  fresh_heap();
  for (int round = 0; round < 300; ++round) {
    int cut = round % 10 == 0;
    memcpy(mutant, sound, size);
    for (int i = 0; i < 4 && !cut; ++i) {
      // One spot anywhere, one in the first 340 bytes, one in the last 44. The round number picks
      // the region, so a round's four changes share it.
      size_t places[] = {random_below(size), random_below(340), size - 1 - random_below(44)};
      mutant[places[round % 3]] = random_below(2) ? 0xFF : random_below(256);
    }
    // Every tenth round writes a shortened but unaltered file, at least one byte short.
    write_file(kName, mutant, cut ? random_below(size) : size);
    const char* dump = output_of(dump_anew, 0);
    CHECK(!aborted && has(dump, "End of the dump"));
    // Without usable symbols the dump falls back to bare addresses.
    if (cut) CHECK(has(dump, "\n                     080") && !strstr(dump, "dump_anew"));
  }
  // The intact file must be back before the lookups from another folder and drive, which expect
  // names again.
  write_file(kName, sound, size);
  CHECK(_mkdir("elsewhere") == 0 && _chdir("elsewhere") == 0);
  CHECK(has(output_of(dump_anew, 0), " dump_anew + "));
  CHECK(_chdrive(4) == 0);  // D, which the test maps to the working folder
  CHECK(has(output_of(dump_anew, 0), " dump_anew + "));
}
