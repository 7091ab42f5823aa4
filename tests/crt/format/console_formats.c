/* The engines on the console, with a keyboard and a screen of the test's own. */
#include <conio.h>
#include <qel/host.h>
#include <string.h>

#include "check.h"

static const char* keys;
static char screen[1024];
static HostError screen_error;

HostError HostKeyboardCharIn(HostKey* key) {
  if (!*keys) return HOST_ERROR_NOT_READY;
  *key = (HostKey){*keys++, 1};
  return HOST_OK;
}

HostError HostScreenWriteTty(const char* text, unsigned short length) {
  /* The text comes with a length, so no more than that is appended; `screen` gathers output until
     a test empties it. */
  strncat(screen, text, length);
  return screen_error;
}

TEST(input_is_echoed_and_leaves_the_next_key) {
  int number;
  double value;
  /* The semicolon has to be read to find the end of -inf, so it is echoed, yet _getch must still
     deliver it. */
  keys = "12 -inf;x";
  CHECK(_cscanf("%d%lf", &number, &value) == 2 && number == 12 && value == -__builtin_inf());
  CHECK_STR(screen, "12 -inf;");
  CHECK_EQ(_getch(), ';');
  CHECK_STR(keys, "x");
}

TEST(output) {
  *screen = '\0';
  CHECK_EQ(_cprintf("%600F\n", __builtin_inf()), 601);
  /* INFINITY fills the last 8 of 600 columns, so offset 591 is the last blank. */
  CHECK_STR(screen + 591, " INFINITY\n");
  CHECK_EQ(_cprintf("ab%n", NULL), -4);
  screen_error = HOST_ERROR_NOT_READY;
  CHECK_FAILS(_cprintf("x"), -1, ERT_HOSTERR);
}
