/* The stack probes and the 16-bit thunks. */
#include <malloc.h>
#include <process.h>
#include <qel/compiler.h>
#include <qel/sys.h>
#include <signal.h>

#include "check.h"

int call_probe(void (*probe)(void), int size);
unsigned call_far(unsigned target, unsigned far_pointer, int word, unsigned stack_offset);
extern const char scale16[];

TEST(probes_preserve_the_registers) {
  static const int sizes[] = {0, 4, 8, 12, 16, 20, 24, 4096, 5000, 8192, 1 << 20};
  for (size_t i = 0; i < COUNT_OF(sizes); ++i) {
    CHECK_EQ(call_probe(__stackprobe1, sizes[i]), sizes[i]);
    CHECK_EQ(call_probe(__stackprobe2, sizes[i]), 0);
  }
  /* A negative size must come back with the same result as the others. */
  CHECK_EQ(call_probe(__stackprobe2, -8), 0);
}

static void probe_too_far(void* unused) { (void)unused, call_probe(__stackprobe2, 64 << 20); }

SCENARIO(a_probe_meets_the_guard) { _SysWaitThread(_beginthread(probe_too_far, NULL, 0, NULL)); }

/* Adding 7 to a far address moves only its offset, so this holds while the block stays within one
   tile. */
TEST(addresses_convert_both_ways) {
  char* block = _tmalloc(100);
  unsigned far_address = _DosFlatToSel(block);
  CHECK(_DosSelToFlat(far_address + 7) == block + 7);
  CHECK_EQ(_DosFlatToSel(block + 7), far_address + 7);
  CHECK(!_DosFlatToSel(NULL) && !_DosSelToFlat(0));
}

static unsigned short value;

/* The offset serves as the factor too: 50000 * 1196 = 59800000 needs more than 16 bits. The value
   ends one higher, which shows that the code wrote through the far pointer. */
TEST(a_far_procedure_runs_wherever_the_stack_lies_in_its_tile) {
  for (unsigned offset = 0; offset < 1200; offset += 4) {
    value = 50000;
    CHECK_EQ(call_far(HostCodeToSelector(scale16), _DosFlatToSel(&value), offset, offset), 50000 * offset);
    CHECK_EQ(value, 50001);
  }
}

static void let_go(int number) { value = number; }
static void interrupt(void* unused) { (void)unused, _SysSleep(50), send_linux_signal(LINUX_CTRL_C); }

/* The value is 0 until let_go stores the signal's number, so a result of 2 * SIGINT shows that the
   16-bit code went on after the handler and read what it stored. */
TEST(a_signal_can_arrive_in_16_bit_code) {
  value = 0;
  signal(SIGINT, let_go);
  _beginthread(interrupt, NULL, 0, NULL);
  CHECK_EQ(call_far(HostCodeToSelector(scale16), _DosFlatToSel(&value), 2, 0x8000), 2 * SIGINT);
}
