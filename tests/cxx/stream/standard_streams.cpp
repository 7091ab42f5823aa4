// The standard streams from before main until after it. Both outputs go to one file, which shows the order.
#include <iostream.h>
#include <stdio.h>

static struct Witness {
  Witness() { cout << "constructed"; }
  ~Witness() { cout << " destroyed"; }
} witness;

int main(int argc, char**) {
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
