/*
 * Times formatted output and input through C++ file streams. Each inserting workload leaves the
 * file that the extracting one after it reads, so the order in main matters. The streams close as
 * the workloads return, so the last flush is in the time.
 */
#ifdef __QEL__
#include <fstream.h>
#else
#include <fstream>
using namespace std;
#endif

#include "bench.h"

const int kItems = 200000;

static void insert_integers() {
  ofstream out("integers", ios::binary);
  // The shift varies the digits and the subtraction brings in negative numbers: 16000000 >> 19 is
  // 30, written as -70.
  for (int i = 0; i < kItems; ++i) out << (int(bench_random()) >> i % 20) - 100 << ' ';
}

static void extract_integers() {
  ifstream in("integers", ios::binary);
  for (int value; in >> value;) KEEP(value);
}

static void insert_words() {
  static const char* const words[] = {"a", "the", "stream", "of", "characters", "is", "buffered"};
  ofstream out("words", ios::binary);
  for (int i = 0; i < kItems; ++i) out << words[i % 7] << ' ';
}

static void extract_words() {
  ifstream in("words", ios::binary);
  // The longest word written has ten letters, so 32 bytes hold any of them with its terminator.
  for (char word[32]; in >> word;) KEEP(word);
}

int main() {
  bench_writing("+C++ streams: inserting integers", "integers", insert_integers);
  bench("+C++ streams: extracting integers", extract_integers);
  bench_writing("+C++ streams: inserting words", "words", insert_words);
  bench("+C++ streams: extracting words", extract_words);
}
