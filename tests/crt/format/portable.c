/* Formats and scans random values wherever ISO C fixes the result, to be compared with the system's library.
 * That means at most DBL_DIG or LDBL_DIG digits out, and at most 21 digits in. */
#include <errno.h>
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The fixed seed gives the same sequence in each run, so the output of two builds can be compared
   line by line. The state must not be 0, or it would stay 0. Adding or moving a draw changes all
   the output after it. */
static unsigned long long random_bits(void) {
  static unsigned long long state = 88172645463325252;
  state ^= state << 13;
  state ^= state >> 7;
  return state ^= state << 17;
}

/* The limit must be positive, and for one_of the string must not be empty, since the remainder
   divides by it. */
static int below(int limit) { return (unsigned)(random_bits() >> 20) % limit; }
static char one_of(const char* choices) { return choices[below(strlen(choices))]; }

/* The caller passes the width and the precision. */
static const char* random_format(const char* flags, const char* length, char conversion) {
  /* The next call overwrites the result. Five flags, "*.*", "L" and the conversion need 12
     characters with the terminator. */
  static char format[16];
  char* out = format;
  *out++ = '%';
  for (; *flags; ++flags)
    if (below(4) == 0) *out++ = *flags;
  sprintf(out, "*.*%s%c", length, conversion);
  return format;
}

/* Separate declarations draw the format first, then the precision, then the width, which keeps the
   random sequence the same for any compiler. The width runs from -15 to 24. A negative width means
   left-justified and a negative precision means none. */
#define SHOW(format, precision, value)                         \
  do {                                                         \
    char shown[512];                                           \
    const char* chosen = format;                               \
    int digits = precision, width = below(40) - 15;            \
    int length = sprintf(shown, chosen, width, digits, value); \
    printf("%s %d %d [%s]\n", chosen, digits, length, shown);  \
  } while (0)

/* Goes from the last byte to the first, so a little-endian value reads as an ordinary hexadecimal
   number. */
static void show_bits(const void* value, int size) {
  while (size--) printf("%02x", ((const unsigned char*)value)[size]);
  putchar(' ');
}

static void integers(void) {
  long long value = (long long)random_bits();
  /* Shifting by 0 to 63 bits yields numbers of all lengths instead of mostly long ones. */
  value >>= below(64);
  char conversion = one_of("diouxX");
  /* Offers just the flags that ISO C defines for the conversion. '#' is also left out when the low
     16 bits are zero, because these are all that "h" prints: 0x10000 would appear as 0 there. */
  const char* flags = strchr("di", conversion)                 ? "-+ 0"
                      : conversion == 'u' || (short)value == 0 ? "-0"
                                                               : "-#0";
  SHOW(random_format(flags, "ll", conversion), below(30) - 8, value);
  SHOW(random_format(flags, below(2) ? "h" : "", conversion), below(20) - 8, (int)value);

  char text[40], format[16], *end;
  /* The 9 glued to the last form makes the number ten times as large, which takes big values past
     the range of unsigned long long. */
  static const char* const forms[] = {" %lld;", "%#llx;", "\t+%#llo;", "-%llu;", "%llu9;"};
  sprintf(text, forms[below(5)], value);
  int base = below(2) ? 0 : 2 + below(35);
  /* errno is cleared for strtol alone; the other three conversions wait for the second printf so
     that they cannot disturb it. */
  errno = 0;
  long narrow = strtol(text, &end, base);
  printf("%s %d: %ld %d %d", text, base, narrow, (int)(end - text), errno == ERANGE);
  printf(" %lu %lld %llu\n", strtoul(text, NULL, base), strtoll(text, NULL, base),
         strtoull(text, NULL, base));

  int first = 0, used = 0;
  sprintf(text, "%d%c%d", (int)value / 16, one_of(" ,z"), (int)value);
  conversion = one_of("diu");
  /* A width of 2 to 9 leaves room for a digit after a sign and often cuts the number short. */
  sprintf(format, "%%%d%c%%n", 2 + below(8), conversion);
  int assigned = sscanf(text, format, &first, &used);
  printf("%s %s: %d %d %d\n", text, format, assigned, first, used);
}

static void strings(void) {
  static const char* const formats[] = {"%s %3s%n", "%[ab]%[^c]%n", " %2[^ ] a%s%n", "%*c%c%[]a ]%n"};
  /* Zero-filled, since "%*c%c" stores a character without a terminator. At most 21 characters go
     into `text`. */
  char text[24] = "", first[24] = "", second[24] = "";
  for (int i = 0, length = 2 + below(20); i < length; ++i) text[i] = one_of("aabbc] ");
  SHOW(random_format("-", "", 's'), below(30) - 8, text);
  /* `used` stays -1 when the scan stops before it reaches %n. */
  int used = -1, assigned = sscanf(text, formats[below(4)], first, second, &used);
  printf("%d [%s] [%s] %d\n", assigned, first, second, used);
}

static void floating_output(void) {
  /* The lowest bit rules out zero and infinity, and the test below drops NaN, for which value -
     value is not 0. */
  unsigned long long bits = random_bits() | 1;
  double value;
  memcpy(&value, &bits, sizeof value);
  if (value - value == 0) {
    /* %e writes one digit before the point, so its precision stays one lower than that of %g for
       the same 15 digits. */
    SHOW(random_format("-+ #0", "", one_of("eE")), below(DBL_DIG), value);
    SHOW(random_format("-+ 0", "", one_of("gG")), below(DBL_DIG + 1), value);
  }

  /* Binary fractions and short decimals meet ties and near ties. */
  value = below(20000000) - 10000000;
  value /= below(2) ? 1 << below(20) : 10000;
  SHOW(random_format("-+ #0", "", one_of("efg")), below(9), value);

  struct {
    unsigned long long significand;
    unsigned short exponent;
  } parts = {random_bits() | 1ULL << 63, below(0x7FFE) + 1};
  /* An exponent of 1 to 0x7FFE with the top significand bit set is a normal number. Just 10 bytes
     are copied because the rest of both objects is padding. */
  long double extended = 0;
  memcpy(&extended, &parts, 10);
  SHOW(random_format("-+ #0", "L", 'e'), below(LDBL_DIG), extended);
}

static void floating_input(void) {
  char text[64], *out = text, *end;
  if (below(3) == 0) {
    /* Half way between two doubles, or next to it. */
    unsigned long long odd = random_bits() >> 10 | 1ULL << 53 | 1;
    /* `odd` has 54 significant bits, one more than a double holds, and its last bit is set, so it
       lies exactly between two doubles. A shift of up to 10 keeps it within 64 bits. */
    odd <<= below(11);
    sprintf(text, "%llu", odd + below(3) - 1);
  } else {
    *out++ = one_of(" +-");
    *out++ = one_of("123456789");
    /* One digit is already there, so the total is at most 21. A `point` at or beyond `count` means
       no decimal point. */
    for (int i = 0, count = below(21), point = below(25); i < count; ++i) {
      if (i == point) *out++ = '.';
      *out++ = one_of("0123456789");
    }
    /* The three reaches go around the limits of float, double and long double. */
    int reach = below(4) ? below(2) ? 45 : 345 : 4930;
    sprintf(out, "e%d!", below(2 * reach) - reach);
  }
  errno = 0;
  /* volatile forces the result into a real double, without extra x87 precision, before its bits
     are shown. */
  volatile double value = strtod(text, &end);
  printf("%s: %d %d ", text, (int)(end - text), errno == ERANGE);
  double copy = value;
  show_bits(&copy, sizeof copy);
  long double extended = strtold(text, NULL);
  show_bits(&extended, 10);
  float single = 0;
  printf("%d ", sscanf(text, "%f", &single));
  show_bits(&single, sizeof single);
  putchar('\n');
}

int main(int argc, char** argv) {
  /* The optional argument sets the number of rounds; 0 or a text that is no number runs none. */
  for (int rounds = argc > 1 ? atoi(argv[1]) : 3000; rounds; --rounds) {
    integers();
    strings();
    floating_output();
    floating_input();
  }
  /* Output without this last line comes from a run that did not finish. */
  puts("done");
  return 0;
}
