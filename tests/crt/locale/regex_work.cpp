/* How much work a search takes, counted in the matcher's own steps rather than by a clock. The matcher's
 * sources are built into this program so that it can read the count; the library compiles the patterns, in
 * the C locale, where they need no collation data. */
#include "core/prelude.h"
#include "locale/regex/bracket.cpp"
#include "locale/regex/matcher.h"

#include "check.h"

namespace {

/* M reads the subject as a multibyte locale does, by characters, though they are all one byte long here. */
enum { B = 0, E = REG_EXTENDED, M = 0x10000 };

const CollateObject no_collation = {};

struct Search {
  int result;
  size_t steps;
  char spans[32]; /* as in regex.c: two digits for the match and for each group, "--" for none */
};

Search search(const char* pattern, int flags, const char* subject) {
  Search search = {};
  regex_t regex;
  regmatch_t found[kSpans];
  if (!CHECK_EQ(regcomp(&regex, pattern, flags & ~M), 0)) return search;
  Matcher matcher(regex, Subject(subject, regex, no_collation, flags & ~M, !(flags & M)), true);
  search.result = matcher.search();
  search.steps = matcher.steps();
  if (search.result == 0) {
    matcher.report(found, kSpans);
    char* end = search.spans;
    for (size_t i = 0; i <= regex.re_nsub; ++i) {
      if (i) *end++ = ' ';
      *end++ = found[i].rm_so < 0 ? '-' : '0' + found[i].rm_so % 10;
      *end++ = found[i].rm_eo < 0 ? '-' : '0' + found[i].rm_eo % 10;
    }
  }
  regfree(&regex);
  return search;
}

char* repeated(char c, size_t count, const char* tail) {
  char* text = static_cast<char*>(malloc(count + strlen(tail) + 1));
  memset(text, c, count);
  strcpy(text + count, tail);
  return text;
}

}  // namespace

/* Each has exponentially many ways to match or to fail, for a matcher that tries them all. Doubling the
 * subject may multiply the work by no more than a polynomial of small degree would. The spans are those of
 * the subject of 2n letters. */
TEST(work_grows_polynomially) {
  constexpr size_t kLetters = 64, kMostGrowth = 16; /* a polynomial of degree 4 */
  static const struct {
    int flags;
    const char *pattern, *tail, *spans;
  } cases[] = {
      {E, "(a*)*b", "", ""},
      {E, "(a|aa)*b", "", ""},
      {E, "(a+a+)+b", "", ""},
      {E, "((a*){2})*x", "", ""},
      {E, "((a|aa){2,5})*x", "", ""},
      {E, "((a?|b?){20})*x", "", ""},
      {E, "(a|a?){1,200}y", "", ""},
      {E, "^(([a-z])+.)+[A-Z]([a-z])+$", "!", ""},
      {E, "((a*)*|b)*c", "c", "09 08 08"},
      {B, "\\(a*\\)*\\1x", "", ""},
      {B, "\\(\\(a*\\)*\\)\\{2\\}\\2y", "", ""},
      {B, "\\(a*\\)*b\\1", "b", "89 --"},
      /* Repetitions in a row */
      {E, "(a.*)(a.*)(a.*)(a.*)(a.*)x", "", ""},
      {E | M, "(a.*)(a.*)(a.*)(a.*)(a.*)x", "", ""},
      {E, "(.*)(.*)(.*)(.*)(.*)(.*)b", "b", "09 08 -- -- -- -- --"},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    char *shorter = repeated('a', kLetters, cases[i].tail),
         *longer = repeated('a', 2 * kLetters, cases[i].tail);
    Search small = search(cases[i].pattern, cases[i].flags, shorter),
           large = search(cases[i].pattern, cases[i].flags, longer);
    if (!CHECK(large.steps <= kMostGrowth * small.steps) ||
        !CHECK_EQ(large.result, *cases[i].spans ? 0 : REG_NOMATCH) || !CHECK_STR(large.spans, cases[i].spans))
      say(cases[i].pattern);
    free(shorter);
    free(longer);
  }
}
