/* A program linked with a module, which is started before the program is. */
#include <io.h>
#include <stdlib.h>
#include <string.h>

int twice(int value);

static void tell(const char* text) { _write(1, text, strlen(text)); }
static void at_exit(void) { tell("program-exit "); }
__attribute__((destructor)) static void destruct(void) { tell("destructor "); }

int main(void) {
  atexit(at_exit);
  tell(twice(2) == 4 ? "main " : "wrong ");
  return 0;
}
