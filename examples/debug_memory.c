/* A leak and an overrun, as the debug memory functions show them. Build it with qelcc -g. */
#define QEL_DEBUG_MEMORY
#include <malloc.h>
#include <string.h>

char* copy_of(const char* text, size_t room) {
  char* copy = malloc(room);
  strcpy(copy, text);
  return copy;
}

int main(void) {
  copy_of("nobody frees this", 18);
  _dump_allocated(-1);

  copy_of("one too many", 12); /* no room for the terminator */
  return 0;
}
