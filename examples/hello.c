/*
 * Prints one formatted line and ends with status 0.
 */
#include <stdio.h>

int main(void) {
  printf("Hello from %s.\n", "QEL");
  return 0;
}
