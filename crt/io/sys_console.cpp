// Wrappers of the host's keyboard and screen services.
#include <qel/sys.h>
#include <string.h>

// Runs either keyboard service. The caller's record is written only on success.
static HostError get_key(HostError service(HostKey*), _KeyInfo* result) {
  HostKey key;
  HostError error = service(&key);
  if (!error) *result = {key.scan, key.character};
  return error;
}

extern "C" HostError _SysKbdCharIn(_KeyInfo* key) { return get_key(HostKeyboardCharIn, key); }
extern "C" HostError _SysKbdPeek(_KeyInfo* key) { return get_key(HostKeyboardPeek, key); }

extern "C" HostError _SysKbdStringIn(char* buffer, unsigned* length) {
  char line[256];
  uint16_t count = min<uint16_t>(*length, sizeof line);
  if (HostError error = HostKeyboardStringIn(line, &count)) return error;
  memcpy(buffer, line, count);
  // The terminator comes after the characters read, so the caller's buffer needs one byte more
  // than the length it passes in.
  buffer[count] = '\0';
  *length = count;
  return HOST_OK;
}

// The service takes a 16-bit length, and text that lies within one tile.
extern "C" HostError _SysVioWrtTTY(const char* text, unsigned length) {
  // Text that starts 10 bytes before the end of a tile goes out as those 10 bytes, then the rest.
  // If a later piece fails, the earlier ones are already on the screen.
  while (length) {
    unsigned left_in_tile = HOST_TILE_SIZE - uintptr_t(text) % HOST_TILE_SIZE;
    unsigned piece = min<unsigned>(min(length, left_in_tile), UINT16_MAX);
    if (HostError error = HostScreenWriteTty(text, piece)) return error;
    text += piece;
    length -= piece;
  }
  return HOST_OK;
}
