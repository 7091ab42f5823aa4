/* Screen writes never cross a tile boundary. */
#include <qel/sys.h>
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
