#include <io.h>

int main(void) {
  static const char greeting[] = "Hello from QEL.\n";
  return _write(1, greeting, sizeof greeting - 1) < 0;
}
