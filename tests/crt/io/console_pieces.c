/* Screen writes never cross a tile boundary, and a key that the host has taken is not lost. */
#include <conio.h>
#include <qel/sys.h>
#include <signal.h>
#include <string.h>

#include "check.h"

static unsigned pieces[8], count;

HostError HostScreenWriteTty(const char* text, unsigned short length) {
  pieces[count++] = length;
  return text[0] == '!' ? HOST_ERROR_GENERAL : HOST_OK;
}

TEST(pieces) {
  static const unsigned expected[] = {40, 65535, 1, 60};
  void* base;
  _SysAllocMem(&base, 3 * HOST_TILE_SIZE, HOST_MEM_COMMIT | HOST_MEM_TILE, HOST_MEM_READ | HOST_MEM_WRITE);
  char* text = (char*)base + HOST_TILE_SIZE - 40;
  CHECK_EQ(_SysVioWrtTTY(text, HOST_TILE_SIZE + 100), 0);
  CHECK(count == 4 && memcmp(pieces, expected, sizeof expected) == 0);
  *text = '!';
  CHECK(_SysVioWrtTTY(text, 100) == HOST_ERROR_GENERAL && count == 5);
}

static int interruptions;

static void count_interruption(int number) { interruptions += number == SIGINT; }

/* A Ctrl-C that comes as the key is taken reaches the program while the host is still inside the read. */
HostError HostKeyboardCharIn(HostKey* key) {
  HostExceptionReport ctrl_c = {HOST_EXC_SIGNAL, 0, NULL, NULL, 4, {HOST_SIGNAL_INTERRUPT}};
  *key = (HostKey){'k', 0x25};
  HostRaiseException(&ctrl_c);
  return HOST_OK;
}

TEST(a_key_taken_as_a_signal_comes_is_delivered) {
  signal(SIGINT, count_interruption);
  CHECK(_getch() == 'k' && interruptions == 1);
  signal(SIGINT, count_interruption);
  CHECK(_getche() == 'k' && interruptions == 2 && pieces[count - 1] == 1);
}
