// The standard streams from before main until after it. Both outputs go to one file, which shows the order.
#include <fcntl.h>
#include <io.h>
#include <iostream.h>
#include <stdio.h>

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

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == 'r') return switch_after_reading();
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
