/* Damaged formats and inputs, each ending at a protected page, neither crash nor hang an engine. */
#include <monetary.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

enum { kRounds = 6000, kLongest = 24, kOutput = 40 };

typedef struct {
  char* bytes;
  wchar_t* wide;
} Text;

static Text new_space(size_t length) {
  /* Both pointers stand just past their space, at the protected page, so callers count backwards
     from them. */
  return (Text){(char*)before_protected_page(length) + length,
                (wchar_t*)before_protected_page(length * sizeof(wchar_t)) + length};
}

/* Cuts and changes a seed, and puts it just before `end`. */
static Text mutate(Text end, const char* seed, const char* alphabet) {
  /* Three rounds in four keep the whole length; the others cut it to a random shorter one,
     possibly to nothing. A seed must not be empty. */
  size_t length = random_below(4) ? strlen(seed) : random_below(strlen(seed));
  /* The extra place is for the terminator, which is not written here: the last place of a space
     has to be zero from the start and stay so. */
  Text text = {end.bytes - length - 1, end.wide - length - 1};
  for (size_t i = 0; i < length; ++i)
    text.wide[i] = text.bytes[i] = random_below(6) ? seed[i] : alphabet[random_below(strlen(alphabet))];
  return text;
}

#define ANY(array) array[random_below(COUNT_OF(array))]
#define FOUR(p) p, p, p, p
/* Makes 256 copies and 16 more, 272 arguments in all, for whatever conversions a damaged format
   asks. */
#define MANY(p) FOUR(FOUR(FOUR(FOUR(p)))), FOUR(FOUR(p))

/* How many digits the longest number has. */
static size_t longest_number(const char* text) {
  size_t longest = 0;
  for (; *text; ++text)
    if (strspn(text, "0123456789") > longest) longest = strspn(text, "0123456789");
  return longest;
}

TEST(output) {
  static const char* const seeds[] = {"%2$-8s%1$#x%3$n", "%+'012.4Lf%%%lld", "%*.*ls%hn%C",
                                      "%1$*2$.*3$g%p",   "%4294967295d%.9e", "%99999999999$s%c",
                                      "%.2147483647G%S"};
  static char bytes[8192];
  Text formats = new_space(kLongest), output = new_space(kOutput);
  /* Whatever type a conversion takes it for, this is a valid argument. */
  char* p = before_protected_page(8);
  int complete = 0;
  for (int round = 0; round < kRounds; ++round) {
    Text format = mutate(formats, ANY(seeds), "%%%$$*.-+ #0'129hlLdxefgFcsSCpn\x82");
    /* Refilled each round because %n may have written over it. The zeros end it both as a narrow
       and as a wide string. */
    memcpy(p, "text\0\0\0", 8);
    wchar_t* wide = output.wide - kOutput;
    int length = swprintf(wide, kOutput, format.wide, MANY(p));
    CHECK(length >= -1 && length < kOutput && (length < 0 || wide[length] == 0));

    /* sprintf has no limit, so it gets the formats that have one, and exactly the room that it asks for. */
    if (strchr(format.bytes, '*') || strchr(format.bytes, 'n') || longest_number(format.bytes) > 2) continue;
    length = sprintf(bytes, format.bytes, MANY(p));
    if (length < 0 || length >= kOutput) continue;
    /* The first call gives the length, and the second writes so that its terminator falls on the
       last byte before the protected page. */
    CHECK_EQ(sprintf(output.bytes - length - 1, format.bytes, MANY(p)), length);
    ++complete;
  }
  /* More than 300 of the 6000 rounds must get this far, or the damage would leave too little to
     compare. */
  CHECK(complete > kRounds / 20);
}

TEST(input) {
  static const char* const seeds[] = {"%d %5s%[^]x]%n", "%2$i%*x%1$Lf",   "%lc%3C%l[a0-]%%",
                                      "%F%hho%0s%p",    "%99999999999$d", "%4294967295c%g"};
  static const char* const inputs[] = {"-0x1f word]x 12", "1.5e+3000 infinity", "nan 0777 %",
                                       "99999999999999999999999"};
  Text formats = new_space(kLongest), sources = new_space(kLongest);
  /* Room for 24 wide characters, as much as a whole input with its terminator can take. */
  char* p = before_protected_page(kLongest * sizeof(wchar_t));
  int assigned = 0;
  for (int round = 0; round < kRounds; ++round) {
    Text format = mutate(formats, ANY(seeds), "%%%$* []^019hlLdixefFcsSCpn\x82");
    Text input = mutate(sources, ANY(inputs), " -+.0189exXinfa%]\x82\xFF");
    int result = _sscanfieee(input.bytes, format.bytes, MANY(p));
    /* A conversion takes at least two characters of the format, so there can be no more
       assignments than half its length. */
    CHECK(result >= EOF && result <= (int)strlen(format.bytes) / 2);
    CHECK_EQ(_swscanfieee(input.wide, format.wide, MANY(p)), result);
    assigned += result > 0;
  }
  CHECK(assigned > kRounds / 10);
}

TEST(money) {
  static const char* const seeds[] = {"%=*^(12#5.3n%%", "%!-C9i%+n", "%#4294967295n", "%.2147483647i%="};
  Text formats = new_space(kLongest), output = new_space(kOutput);
  for (int round = 0; round < kRounds; ++round) {
    /* The size may be 0, where only -1 passes the check, as no length is below it. */
    int size = random_below(kOutput);
    char* buffer = output.bytes - size;
    int length =
        strfmon(buffer, size, mutate(formats, ANY(seeds), "%%=^+C(!-#.019in").bytes, FOUR(FOUR(-1234.5)));
    CHECK(length == -1 || (length < size && length == (int)strlen(buffer)));
  }
}
