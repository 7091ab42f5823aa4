/*
 * Calls the plainly named printf and scanf exports in two ways: through helpers that pass
 * arguments in registers and on the x87 stack, and directly as ordinary variadic calls. Results
 * are checked as text and values, and the x87 stack has to stay level. A further test checks which
 * function the header's sprintf leads to, and a scenario mixes the entry points on the standard
 * streams.
 */
#include <float.h>
#include <stdio.h>
#include <wchar.h>

#include "check.h"

typedef int Entry();

/* The exports under the plain names, which <stdio.h> passes over. */
Entry plain_printf __asm__("printf"), plain_fprintf __asm__("fprintf"), plain_sprintf __asm__("sprintf"),
    plain_scanf __asm__("scanf"), plain_fscanf __asm__("fscanf"), plain_sscanf __asm__("sscanf");

int call_with_double(Entry*, ...), call_with_words(Entry*, ...), call_with_everything(Entry*, ...);

static const char kEverything[] = "%.18Lg %d %g %s %d";
static char text[64];

TEST(arguments_arrive_from_registers_and_the_x87) {
  /* These bits of the x87 status word hold the stack top; a value left behind or popped too often
     would change them. */
  enum { kStackTop = 0x3800 };
  unsigned before = _status87() & kStackTop;
  CHECK_EQ(call_with_everything(plain_sprintf, text, kEverything, 1 / 3.0L, 4, 2.5, "six", 7), 32);
  CHECK_STR(text, "0.333333333333333333 4 2.5 six 7");
  CHECK_EQ(_status87() & kStackTop, before);

  int value;
  FILE* stream = tmpfile();
  CHECK_EQ(call_with_double(plain_fprintf, stream, "%g", 125.0), 3);
  rewind(stream);
  CHECK(call_with_words(plain_fscanf, stream, "%d", &value) == 1 && value == 125);
  fclose(stream);
  CHECK(call_with_words(plain_sscanf, "12", "%x", &value) == 1 && value == 18);
}

TEST(a_call_without_a_marker_is_left_alone) {
  int value;
  /* The expected text ends after 2.5: %f adds nothing for an infinity in this call. */
  plain_sprintf(text, "%d %g%f", 3, 2.5, __builtin_inf());
  CHECK_STR(text, "3 2.5");
  CHECK(plain_sscanf(text, "%d", &value) == 1 && value == 3);
}

#undef sprintf
int sprintf(char*, const char*, ...);

TEST(the_headers_pass_over_the_marker_test) {
  void* volatile address = sprintf;
  CHECK(address == (void*)_sprintfansi);
}

SCENARIO(standard_streams) {
  int first = 0, second = 0, third = 0, fourth = 0;
  write_file("input", "8 9 1 1 2", 9);
  CHECK(freopen("input", "r", stdin));
  CHECK_EQ(call_with_words(plain_scanf, "%d%d", &first, &second), 2);
  call_with_double(plain_printf, "%d %g ", first + second, 2.5);
  /* Each function reads one number from the same stream. The order of the calls is open, but 1, 1
     and 2 sum to 4 in any order. */
  CHECK_EQ(plain_scanf("%d", &second) + _scanfieee("%d", &third) + wscanf(L"%d", &fourth), 3);
  plain_printf("%d", second + third + fourth);
}
