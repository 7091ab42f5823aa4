/* Prints how generated patterns match. Built on both libraries, it must print the same.
 *
 * Where a match starts is beyond dispute. Where it ends is printed only for patterns with no repetition
 * before their end, since a repetition here keeps its longest take even where a shorter one would lead
 * farther. */
#include <regex.h>
#include <stdio.h>
#include <string.h>

static char pattern[4096];
static int groups;

static unsigned below(unsigned limit) {
  static unsigned state = 1;
  return ((state = state * 1664525 + 1013904223) >> 8) % limit;
}

static void add_atom(void) {
  static const char* const atoms[] = {"a", "b", "c", "ab", "A", ".", "[ab]", "[^a]", "[b-c]", "[[:upper:]]"};
  strcat(pattern, atoms[below(10)]);
}

static void add_repetition(int extended) {
  static const char* const forms[2][5] = {{"*", "\\{1,\\}", "\\{0,1\\}", "\\{2\\}", "\\{1,2\\}"},
                                          {"*", "+", "?", "{2}", "{0,2}"}};
  strcat(pattern, forms[extended][below(5)]);
}

static void add_sequence(int extended, int repeats, int depth) {
  for (int count = 1 + below(3); count--;) {
    if (depth < 2 && groups < 8 && below(3) == 0) {
      ++groups;
      strcat(pattern, extended ? "(" : "\\(");
      add_sequence(extended, repeats, depth + 1);
      strcat(pattern, extended ? ")" : "\\)");
    } else {
      add_atom();
    }
    if (repeats && below(2)) add_repetition(extended);
  }
  if (extended && below(3) == 0) {
    strcat(pattern, "|");
    add_sequence(extended, repeats, depth);
  }
}

int main(void) {
  for (int round = 0; round < 3000; ++round) {
    int extended = below(4) != 0, repeats = below(3) != 0;
    int flags = extended ? REG_EXTENDED : 0;
    if (below(4) == 0) flags |= REG_ICASE;
    if (below(2)) flags |= REG_NEWLINE;
    groups = 0;
    strcpy(pattern, below(4) ? "" : "^");
    add_sequence(extended, repeats, 0);
    add_atom();
    if (below(2)) add_repetition(extended);
    if (below(4) == 0) strcat(pattern, "$");

    regex_t regex;
    int error = regcomp(&regex, pattern, flags);
    printf("%s %d:", pattern, error);
    for (int i = 0; !error && i < 8; ++i) {
      char subject[12] = "";
      regmatch_t found = {0};
      for (int length = below(sizeof subject); length--;) subject[length] = "aaabbcA\n"[below(8)];
      if (regexec(&regex, subject, 1, &found, i == 6 ? REG_NOTBOL : i == 7 ? REG_NOTEOL : 0))
        printf(" none");
      else
        printf(" %ld-%ld", (long)found.rm_so, repeats ? 0 : (long)found.rm_eo);
    }
    printf("\n");
    regfree(&regex);
  }
  return 0;
}
