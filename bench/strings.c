/*
 * Times the memory and string functions, first on mixed short sizes, then on strings of 4 KB and
 * on words. main fills source with random small letters up to a final zero, so that any tail of it
 * is a string. Most workloads read such tails; long_comparison also needs the copy that main puts
 * in other.
 */
#include "bench.h"

static char source[1 << 16], target[1 << 16];

static void copies(void) {
  static const unsigned sizes[] = {3, 8, 15, 24, 40, 64, 100, 256, 1000, 4096};
  for (int i = 0; i < 200000; ++i) {
    unsigned size = sizes[i % 10], offset = bench_random() % 1024;
    memcpy(target + offset, source + i % 64, size);
    /* The target lies 5 bytes further on, so for sizes above 5 the two overlap and a plain forward
       copy would spoil the source. */
    memmove(target + offset + 5, target + offset, size);
    memset(target + offset, i, size);
  }
}

static void string_functions(void) {
  static const unsigned lengths[] = {4, 9, 16, 30, 60, 120, 400};
  for (int i = 0; i < 150000; ++i) {
    unsigned length = lengths[i % 7];
    /* The tail that has this length: for 4 it starts at source + 65531, with the zero at 65535. */
    const char* text = source + sizeof source - 1 - length;
    KEEP(strlen(text));
    strcpy(target, text);
    KEEP(strcmp(target, text));
    KEEP(memcmp(target, text, length));
    /* The text has no "!", so this search and the next go through all of it. */
    KEEP(strchr(text, '!'));
    KEEP(memchr(text, '!', length));
    KEEP(strstr(text, "qel"));
  }
}

/* Whole pages of text, where the loops that follow a string run long. */
enum { kLong = 4096, kLongRounds = 20000 };
/* The 16 spare bytes leave room for the copy to start at other + 3. */
static char other[kLong + 16];
static const char* long_text(void) { return source + sizeof source - 1 - kLong; }

static void long_length(void) {
  for (int i = 0; i < kLongRounds; ++i) KEEP(strlen(long_text()));
}

static void long_comparison(void) {
  /* The two are equal, so the comparison has to run to the terminator. */
  for (int i = 0; i < kLongRounds; ++i) KEEP(strcmp(long_text(), other + 3));
}

static void long_copy(void) {
  for (int i = 0; i < kLongRounds; ++i) KEEP(strcpy(target + 1, long_text()));
}

static void long_spans(void) {
  for (int i = 0; i < kLongRounds; ++i) {
    /* Small letters alone make up the text, so both spans cover all 4096 characters. */
    KEEP(strspn(long_text(), "abcdefghijklmnopqrstuvwxyz"));
    KEEP(strcspn(long_text(), " \t\n"));
  }
}

/* Words, as a tokenizer meets them, where what a set costs to prepare counts more than the scan. */
static void word_spans(void) {
  /* Some spans end at once: "\tname" gives 0 for both, while "identifier_42 = 7" gives 13 for
     both. */
  static const char* const words[] = {"count", "x1", "identifier_42 = 7", "\tname", "a"};
  for (int i = 0; i < 300000; ++i) {
    const char* word = words[i % 5];
    KEEP(strspn(word, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"));
    KEEP(strcspn(word, " \t\n"));
  }
}

int main(void) {
  /* Stops one short, which leaves the last byte zero. */
  for (unsigned i = 0; i + 1 < sizeof source; ++i) source[i] = 'a' + bench_random() % 26;
  bench("copies", copies);
  bench("string functions", string_functions);
  strcpy(other + 3, long_text());
  bench("+strlen of 4 KB", long_length);
  bench("+strcmp of 4 KB", long_comparison);
  bench("+strcpy of 4 KB", long_copy);
  bench("+strspn and strcspn of 4 KB", long_spans);
  bench("+strspn and strcspn of words", word_spans);
  return 0;
}
