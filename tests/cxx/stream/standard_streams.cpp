// The standard streams from before main until after it. Both outputs go to one file, which shows the order.
#include <fcntl.h>
#include <io.h>
#include <iostream.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>

static struct Witness {
  Witness() { cout << "constructed"; }
  ~Witness() { cout << " destroyed"; }
} witness;

// What cin has read ahead is given back to the handle when the streams move to the C library's.
static int switch_after_reading() {
  FILE* numbers = fopen("numbers", "w");
  fputs("1 2 3", numbers);
  fclose(numbers);
  _dup2(_open("numbers", O_RDONLY | O_TEXT), 0);
  int first = 0, second = 0, third = 0;
  cin >> first;
  ios::sync_with_stdio();
  cin >> second;
  scanf("%d", &third);
  printf("%d %d %d", first, second, third);
  return 0;
}

// What the standard streams take at their first use outlives a heap of the program's own that was the default
// then: the areas of their buffers and their user words, or the buffers over the C library's streams.
static int outlive_the_default_heap(bool synchronise) {
  alignas(16) static char memory[16384];
  _Heap own = _ucreate(memory, sizeof memory, 1, _HEAP_REGULAR, nullptr, nullptr), outer = _udefault(own);
  int number;
  cin >> number;
  cout << " a" << flush;
  clog << " b" << flush;
  cerr.iword(3) = 7;
  if (synchronise) ios::sync_with_stdio();
  _udefault(outer);
  _udestroy(own, 1);
  memset(memory, 0x5A, sizeof memory);
  cout << " c" << cerr.iword(3) << flush;
  clog << " d" << flush;
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == 'r') return switch_after_reading();
  if (argc > 1 && strncmp(argv[1], "own_heap", 8) == 0) return outlive_the_default_heap(argv[1][8]);
  if (argc > 1) {
    ios::sync_with_stdio();
    printf(" a");
    cout << " b " << 3;
    printf(" c");
    clog << " d";
    return clog.rdbuf() != cerr.rdbuf();
  }

  { Iostream_init another_user; }
  cout << " 1";
  cerr << " 2";
  cout << " 3";
  int number;
  cin >> number;
  fputs(" 4", stderr);
  fflush(stderr);
  cout << " 5";
  return !cin.eof();
}
