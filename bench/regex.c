/*
 * Times regexec on one text of 4 KB. main builds the text once; time_pattern then compiles each
 * pattern into the shared regex, which searches runs, so compiling stays outside the time.
 */
#include <regex.h>

#include "bench.h"

static char text[4096];
static regex_t regex;

static void searches(void) {
  regmatch_t matches[4];
  for (int i = 0; i < 200; ++i) KEEP(regexec(&regex, text, 4, matches, 0));
}

static void time_pattern(const char* name, const char* pattern, int flags) {
  regcomp(&regex, pattern, REG_EXTENDED | flags);
  bench(name, searches);
  regfree(&regex);
}

/* Lines of random words; what is looked for comes last. */
int main(void) {
  static const char last_line[] = "\nError 2024-117: needle missing, write to ann@example.org";
  for (unsigned i = 0; i < sizeof text; ++i)
    text[i] = i % 64 == 63 ? '\n' : bench_random() % 6 ? 'a' + bench_random() % 26 : ' ';
  /* The terminator is copied too, which makes the text a string, as regexec needs. The random part
     has no digits, capitals or "@", so several patterns can match only here. */
  memcpy(text + sizeof text - sizeof last_line, last_line, sizeof last_line);

  time_pattern("regexec: a word", "needle", 0);
  time_pattern("regexec: either case", "NEEDLE", REG_ICASE);
  time_pattern("regexec: digits", "[0-9]+-[0-9]{3}", 0);
  time_pattern("regexec: alternatives", "(needle|thread|button) (missing|found)", 0);
  time_pattern("regexec: groups", "([a-z]+)@([a-z]+)\\.(com|org)", 0);
  /* REG_NEWLINE lets ^ match after a newline; without it, only the start of the text would count. */
  time_pattern("regexec: a line", "^Error.*missing", REG_NEWLINE);
  return 0;
}
