#include <locale.h>
#include <malloc.h>
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

enum { B = 0, E = REG_EXTENDED, I = REG_ICASE, N = REG_NEWLINE, kExecFlags = REG_NOTBOL | REG_NOTEOL };

/* `expected` has two digits for the match and for each group, "--" for none; it is empty for no match. */
struct Match {
  int flags;
  const char *pattern, *subject, *expected;
};

static void check_matches(const struct Match* cases, size_t count) {
  for (; count--; ++cases) {
    regex_t regex;
    regmatch_t found[10];
    char text[32] = "", *end = text;
    int error = regcomp(&regex, cases->pattern, cases->flags & ~kExecFlags);
    if (!error) error = regexec(&regex, cases->subject, 10, found, cases->flags & kExecFlags);
    for (size_t i = 0; !error && i <= regex.re_nsub; ++i) {
      if (i) *end++ = ' ';
      *end++ = found[i].rm_so < 0 ? '-' : '0' + found[i].rm_so;
      *end++ = found[i].rm_eo < 0 ? '-' : '0' + found[i].rm_eo;
    }
    if (!CHECK(error <= REG_NOMATCH) || !CHECK_STR(text, cases->expected)) say(cases->pattern);
    regfree(&regex);
  }
}

static char* repeated(const char* piece, size_t count, const char* tail) {
  size_t length = strlen(piece);
  char* text = malloc(count * length + strlen(tail) + 1);
  for (size_t i = 0; i < count; ++i) memcpy(text + i * length, piece, length);
  strcpy(text + count * length, tail);
  return text;
}

/* The end of the match, or the code negated. */
static long match_end(const char* pattern, const char* subject) {
  regex_t regex;
  regmatch_t found;
  int error = regcomp(&regex, pattern, E);
  if (!error) error = regexec(&regex, subject, 1, &found, 0);
  regfree(&regex);
  return error ? -error : found.rm_eo;
}

TEST(matches_in_any_locale) {
  static const struct Match cases[] = {
      /* Repetitions */
      {B, "a\\{2,3\\}", "aaaa", "03"},
      {B, "a\\{2,3\\}", "a", ""},
      {B, "ab\\{2\\}", "ababb", "25"},
      {B | I, "abC*", "ABcCd", "04"},
      {E, "a**", "aa", "02"},
      {E, "a?+", "aa", "01"},
      {E, "a+?", "aa", "01"},
      {E, "a*{2}", "aaa", "03"},
      {E, "a{1}{2}", "aaa", "02"},
      {E, "a{2}*b", "aaab", "04"},
      {E, "a*(ab)?", "aab", "02 --"},
      {E, "x*ab", "xxaxab", "36"},
      /* What is ordinary */
      {B, "*a", "*a", "02"},
      {B, "^*", "*", "01"},
      {B, "\\(*\\)", "*", "01 01"},
      {B, "x$y^", "x$y^", "04"},
      {B, "\\(^a\\)", "a^a", "13 13"},
      {B, "\\{a", "\\{a", "03"},
      {B, "a+|(?)", "a+|(?)", "06"},
      {E, "|a", "a|a", "13"},
      {E, "a|", "aa|", "13"},
      {E, "(a|)", "a|", "02 02"},
      {E, "a||b", "|b", "02"},
      {E, "a{0}{,2}{1", "a{0}{,2}{", ""},
      {E, "a{0}", "a{0}", "04"},
      {E, "(a)\\1\\(", "a1(", "03 01"},
      {E, "", "a", "00"},
      /* Anchors */
      {E, "a^b", "a^b", ""},
      {E | REG_NOTBOL, "^a", "a", ""},
      {E | REG_NOTEOL, "a$", "a", ""},
      {E | N | REG_NOTBOL, "^b", "b\nb", "23"},
      {E | N, "a$", "a\nb", "01"},
      {E, "a$", "a\n", ""},
      {E, "^a|b", "cab", "23"},
      {E, "(^|x)a", "bxa", "13 12"},
      {E, "a$|b$", "ab", "12"},
      {E | N, "$", "a\n", "11"},
      {E | N, "^$", "a\n", "22"},
      {E | N, "a.*", "ab\nc", "02"},
      {E, "a.b", "a\nb", "03"},
      /* Groups and alternatives */
      {E, "(a*)", "b", "00 --"},
      {E, "a|ab|abc", "abcd", "03"},
      {E, "(a|ab)(c|bcd)", "abcde", "04 01 14"},
      {E, "(a|ab)(bc|c)", "abcd", "03 01 13"},
      {E, "((a)b|(a)c)d", "acd", "03 02 -- 01"},
      {E, "(a|b)*b", "abab", "04 23"},
      {E, "((a)|b)*", "ab", "02 12 01"},
      {E, "(a*)+b", "b", "01 --"},
      {E, "(a*)*", "aab", "02 02"},
      {E, "((a){2}b){2}", "aabaabaab", "06 36 45"},
      {E, "(a?){3}b", "ab", "02 --"},
      /* References */
      {B, "\\(a*\\)b\\1", "aaba", "14 12"},
      {B | I, "\\(ab\\)\\1*", "abABaBa", "06 02"},
      {B, "\\(a\\)*b\\1", "b", ""},
      {B, "\\(a*\\)*b\\1*\\1", "b", "01 --"},
      {B, "\\(a*\\)\\1b", "b", "01 --"},
      /* An empty group that an outer iteration held is gone when that iteration fails */
      {B, "\\(\\(b*\\)*a\\)*x\\2", "x", ""},
      {B, "\\(\\(a*\\)\\{1,2\\}b\\)*x\\2", "x", ""},
      {B, "\\(\\(b*\\)*a\\)*x\\2", "ax", "02 01 --"},
      /* A match that begins after what may be absent */
      {E, "(ab)*c", "xc", "12 --"},
      {E, "(a|b*)c", "xc", "12 --"},
      {E, "a{0,2}(b?c?)d", "xd", "12 --"},
      {E, "x|(y|z?)w", "aw", "12 --"},
      {E, "a*$", "b", "11"},
      {E, "(a)?", "", "00 --"},
      /* Bracket expressions */
      {E, "[]a-]+", "x]-a", "14"},
      {E, "[^]a]", "]ab", "23"},
      {E, "[--/]", "a.", "12"},
      {E, "[\\[.].]]+", "\\]", "02"},
      {E, "[[:digit:][=x=][.y.]-z]+", "a1xz", "14"},
      {E | I, "[[:upper:]][x-z]", "aY", "02"},
      {E | I, "[^a]", "aAb", "23"},
      {E | N, "[^a]+", "b\nb", "01"},
      {E, "[^a]+", "b\nb", "03"},
  };
  static const char* const locales[] = {"xx_SB", "xx_DB", "C"};
  for (size_t i = 0; i < COUNT_OF(locales); ++i) {
    CHECK(setlocale(LC_ALL, locales[i]));
    check_matches(cases, COUNT_OF(cases));
  }
}

TEST(matches_follow_the_locale) {
  static const struct Match single[] = {
      {E, "[a-b]+",
       "x\xE4"
       "b",
       "13"},
      {E, "[[=a=]]+",
       "a\xE4"
       "b",
       "02"},
      {E, "[[:vowel:]]", "xye", "23"},
      {E, "[[.ch.]]", "cch", "13"},
      {E, "[b-d]{2}", "chch", "04"},
      {E, "[c]", "ch", ""},
      {E, "[^c]+h", "chch", ""},
      {E | I, "\xE4[\xE4]", "\xC4\xC4", "02"},
  };
  static const struct Match twin[] = {
      {E, "a",
       "\x82"
       "aa",
       "23"},
      {E, "^.$",
       "\x82"
       "a",
       "02"},
      {E, ".*a",
       "a\x82"
       "a",
       "01"},
      {E, "\x82\x60+", "\x82\x60\x82\x60\x60", "04"},
      {E | I, "\x82\x60", "\x82\x81", "02"},
      {E, "[\x82\x60-\x82\x62]+", "x\x82\x61\x82\x63", "13"},
      {E, "[[:upper:]]+", "A\x82\x79", "03"},
      {E, "[\x83]]", "]\x83]", "13"},
      {B | I, "\\(.\\)\\1", "\x82\x60\x82\x81", "04 02"},
  };
  regex_t regex;
  setlocale(LC_ALL, "xx_SB");
  check_matches(single, COUNT_OF(single));
  setlocale(LC_ALL, "xx_DB");
  check_matches(twin, COUNT_OF(twin));
  CHECK_EQ(regcomp(&regex, "a\x82", E), REG_EMULTIBYTE);
  CHECK_EQ(regcomp(&regex, "[\x82", E), REG_EMULTIBYTE);
  setlocale(LC_ALL, "C");
}

TEST(faulty_patterns) {
  static const struct {
    int flags;
    const char* pattern;
    int error, offset;
  } cases[] = {
      {B, "a\\{0\\}", REG_BADBR, 1},     {B, "a\\{4294967297\\}", REG_BADBR, 1},
      {B, "a\\{2,1\\}", REG_BADBR, 1},   {B, "a\\{1", REG_BADBR, 1},
      {B, "a\\{1,", REG_EBRACE, 1},      {B, "a*\\{1\\}", REG_BADBR, 2},
      {B, "a\\{1\\}*", REG_BADBR, 1},    {E, "{1}", REG_BADBR, 0},
      {E, "*a", REG_BADRPT, 0},          {E, "a|+", REG_BADRPT, 2},
      {B, "\\(a\\)\\2", REG_ESUBREG, 5}, {B, "\\(a\\1\\)", REG_ESUBREG, 3},
      {B, "a\\", REG_EESCAPE, 1},        {E, "()()()()()()()()()()", REG_EPAREN, 18},
      {E, "a)", REG_EPAREN, 1},          {E, "(a", REG_EPAREN, 2},
      {E, "a$b", REG_EDOLLARPOS, 1},     {E, "$$", REG_EDOLLARPOS, 0},
      {E, "$^", REG_EDOLLARPOS, 0},      {E, "a[]", REG_EBRACK, 1},
      {E, "[a-", REG_EBRACK, 0},         {E, "[[:alpha]", REG_EBRACK, 0},
      {E, "[[:Alpha:]]", REG_ECTYPE, 0}, {E, "[[:alphaalphaalphaalphaalphaalphaalpha:]]", REG_ECTYPE, 0},
      {E, "[[.ch.]]", REG_ECOLLATE, 0},  {E, "[[==]]", REG_ECOLLATE, 0},
      {E, "[b-a]", REG_ERANGE, 0},       {E, "[[:digit:]-z]", REG_ERANGE, 0},
  };
  for (size_t i = 0; i < COUNT_OF(cases); ++i) {
    regex_t regex;
    if (!CHECK_EQ(regcomp(&regex, cases[i].pattern, cases[i].flags), cases[i].error)) say(cases[i].pattern);
    CHECK_EQ(regex.re_error_offset, cases[i].offset);
    CHECK_EQ(regexec(&regex, "", 0, NULL, 0), REG_BADPAT);
  }
}

TEST(the_compiled_form) {
  static const char program[] = "\23\0\21\22\1\16\2ab\201\2\1c\345\1\24\0\23\0\0\12\37";
  regex_t regex;
  regmatch_t found[11];
  CHECK_EQ(regcomp(&regex, "(abc{2,3})*|.", E), 0);
  CHECK(regex.re_length == sizeof program - 1 && !memcmp(regex.re_program, program, regex.re_length));
  CHECK(regex.re_open[1] == regex.re_program + 3 && regex.re_close[1] == regex.re_program + 13);
  memset(found, 7, sizeof found);
  CHECK(regexec(&regex, "x", 11, found, 0) == 0 && found[9].rm_eo == -1 && found[10].rm_so == 0x07070707);
  regfree(&regex);
  regfree(&regex);

  CHECK_EQ(regcomp(&regex, "a*(b|[cd])e", E | REG_NOSUB), 0);
  for (int c = 0; c < 256; ++c) CHECK_EQ(!!regex.re_first_bytes[c], c >= 'a' && c <= 'd');
  CHECK(regexec(&regex, "be", 1, &found[10], 0) == 0 && found[10].rm_so == 0x07070707 && regex.re_nsub == 0);
  regfree(&regex);
}

TEST(error_texts) {
  char text[40];
  CHECK(regerror(0, NULL, text, sizeof text) == 0 && regerror(17, NULL, text, sizeof text) == 0);
  CHECK_EQ(regerror(REG_NOMATCH, NULL, NULL, 0), sizeof "pattern not found");
  CHECK(regerror(REG_NOMATCH, NULL, text, 5) == 5 && !strcmp(text, "patt"));
  write_file("qelmsg40.msg", "5192 te vroeg\n", 14);
  _putenv("NLSPATH=./%N");
  CHECK(regerror(REG_EDOLLARPOS, NULL, text, sizeof text) == 9 && !strcmp(text, "te vroeg"));
}

TEST(long_subjects_and_patterns) {
  char* letters = repeated("ab", 200000, "");
  CHECK_EQ(match_end("(a|b)*", letters), 400000);
  CHECK_EQ(match_end("(a|b)*c", letters), -REG_NOMATCH);
  CHECK_EQ(match_end(letters + 399000, letters), 1000);
  CHECK_EQ(match_end(repeated("a", 66000, "|b"), "b"), -REG_ESPACE);
  CHECK_EQ(match_end(repeated("a", 64000, "|b"), "b"), 1);
  CHECK_EQ(match_end("a{2,}", repeated("a", 300, "")), RE_DUP_MAX);
  /* These have exponentially many ways to match or to fail. */
  CHECK_EQ(match_end("(a*)*b", repeated("a", 200, "")), -REG_NOMATCH);
  CHECK_EQ(match_end("(a|aa)*b?", repeated("a", 200, "bc")), 201);
  CHECK_EQ(match_end("((a*){2})*x", repeated("a", 200, "")), -REG_NOMATCH);
  CHECK_EQ(match_end("((a|aa){2,5})*x", repeated("a", 200, "x")), 201);
}

TEST(no_memory) {
  static char space[8192];
  char *subject = repeated("ab", 5000, ""), *pattern = repeated("[a]", 1000, ""),
       *letters = repeated("a", 24, "");
  _Heap usual = _udefault(_ucreate(space, sizeof space, 0, _HEAP_REGULAR, NULL, NULL));
  CHECK_EQ(match_end("(a|b)*", subject), -REG_ESPACE);
  CHECK_EQ(match_end(pattern, ""), -REG_ESPACE);
  CHECK_EQ(match_end("(a|b)*", subject + 9900), 100);
  /* Room for the choices but not for what the search learns, without which it would take exponential time */
  CHECK_EQ(match_end("(a*)*b", letters), -REG_ESPACE);
  _udefault(usual);
}

static unsigned times_asked;

static void* refuse_more(_Heap heap, size_t* size, int* clean) {
  (void)heap, (void)size, (void)clean;
  ++times_asked;
  return NULL;
}

/* A search that has room to start but not to grow its tables asks the heap for more once, not at every step
 * that follows. */
TEST(a_refusing_heap_is_asked_once) {
  static char space[160 * 1024];
  char* subject = repeated("ab", 1000, "");
  for (size_t size = 48 * 1024; size <= sizeof space; size += 16 * 1024) {
    _Heap usual = _udefault(_ucreate(space, size, 0, _HEAP_REGULAR, refuse_more, NULL));
    times_asked = 0;
    long end = match_end("(a|b)*c", subject);
    _Heap mine = _udefault(usual);
    if (!CHECK(end == -REG_NOMATCH || end == -REG_ESPACE) || !CHECK(times_asked <= 4))
      say("in a heap that refuses");
    _udestroy(mine, 1);
  }
  free(subject);
}

/* Whatever compiles matches the same with and without its map of first bytes. */
TEST(mutated_patterns) {
  static const char* const seeds[] = {"(a|b*)+c{1,2}$", "\\(a*\\)\\1[^b-c]\\{2\\}",
                                      "^([[:alpha:]]|[[.c.]h]?)(.|\n)*"};
  static const char* const locales[] = {"xx_SB", "xx_DB", "C"};
  static const char bytes[] = "abch\n\x82\\()[]{}|*+?^$.-,:=012";
  char* const last = (char*)before_protected_page(64) + 63;
  for (int round = 0; round < 6000; ++round) {
    if (round % 2000 == 0) setlocale(LC_ALL, locales[round / 2000]);
    const char* seed = seeds[round % 3];
    size_t length = strlen(seed) - random_below(3);
    char* pattern = memcpy(last - length, seed, length);
    for (int i = random_below(4); i >= 0; --i)
      pattern[random_below(length)] = bytes[random_below(sizeof bytes - 1)];
    regex_t regex, unguided;
    int error = regcomp(&regex, pattern, random_below(MB_CUR_MAX == 2 && round % 16 ? 2 : 8));
    if (!CHECK(error >= 0 && error <= REG_EDOLLARPOS) || error) continue;
    unguided = regex;
    memset(unguided.re_first_bytes, 1, 256);
    for (char* subject = last; subject > last - 8; *--subject = bytes[random_below(6)]) {
      regmatch_t a[10] = {{0}}, b[10] = {{0}};
      CHECK(regexec(&regex, subject, 10, a, 0) == regexec(&unguided, subject, 10, b, 0) &&
            !memcmp(a, b, sizeof a));
    }
    regfree(&regex);
  }
}
