/*
 * Checks what output streams and the older text functions print, and that numbers read back
 * unchanged. Short cases go through one macro that builds a new stream over a cleared array, so no
 * flag or width carries over from one to the next. The older functions return text from a ring
 * that threads share, so their exact text is compared only while no other thread is filling it.
 */
#include <limits.h>
#include <math.h>
#include <process.h>
#include <qel/sys.h>
#include <stream.h>
#include <string.h>
#include <strstream.h>

#include "check.h"

// The stars make padding visible, and the zeroed array ends the text, since nothing inserts a
// terminator.
#define CHECK_PRINTS(items, expected)    \
  do {                                   \
    char text[128] = "";                 \
    ostrstream out(text, sizeof text);   \
    CHECK(out << setfill('*') << items); \
    CHECK_STR(text, expected);           \
  } while (0)
#define WITH(bits) setiosflags(bits)

TEST(integers) {
  CHECK_PRINTS(setw(6) << -42 << 1, "***-421");
  CHECK_PRINTS(WITH(ios::internal) << setw(6) << -42, "-***42");
  CHECK_PRINTS(WITH(ios::left) << setw(6) << -42, "-42***");
  CHECK_PRINTS(WITH(ios::showbase) << hex << -1 << oct << 0, "0xffffffff00");
  CHECK_PRINTS(WITH(ios::showbase | ios::uppercase | ios::internal) << hex << setw(6) << 255, "0X**FF");
  CHECK_PRINTS(WITH(ios::showpos) << 0 << ' ' << 7ul, "+0 7");
  CHECK_PRINTS(LONG_MIN << LLONG_MIN, "-2147483648-9223372036854775808");
  CHECK_PRINTS(oct << ULLONG_MAX, "1777777777777777777777");
  // The pointer prints in hex without changing the stream's base: 16 stays 16.
  CHECK_PRINTS(true << short(-3) << (void*)0xab << 16 << (void*)0, "1-30xab160x0");
}

TEST(floating) {
  CHECK_PRINTS(setprecision(0) << 1.5 << ' ' << WITH(ios::fixed) << 1.5, "1.5 2");
  CHECK_PRINTS(WITH(ios::internal | ios::showpos) << setw(8) << 3.5 << setw(4) << -0.0, "+****3.5-**0");
  CHECK_PRINTS(WITH(ios::left | ios::showpos | ios::showpoint) << setw(9) << 2.f, "+2.00000*");
  CHECK_PRINTS(WITH(ios::scientific | ios::uppercase) << setprecision(2) << 1234.L, "1.23E+03");
  CHECK_PRINTS(-_infinity << WITH(ios::uppercase) << _dposqnan, "-infinityNAN");

  ostrstream out;
  out << WITH(ios::fixed) << setprecision(300) << -1.1e4932L;
  // Sign, 4933 digits before the point, the point, and 300 digits after it.
  CHECK_EQ(out.pcount(), 1 + 4933 + 1 + 300);
  CHECK(out << setprecision(40000) << 1.1e4932L);
}

TEST(text) {
  // Single characters neither use nor clear the width, which waits for the string "de".
  CHECK_PRINTS(setw(5) << 'a' << (unsigned char)'b' << (signed char)'c' << "de", "abc***de");
  CHECK_PRINTS(WITH(ios::left) << setw(4) << "ab" << setw(4) << L"cd" << L'e', "ab**cd**e");
  CHECK_PRINTS(setw(3) << L"" << setw(3) << (const char*)0 << 1, "***1");
  istrstream source(" all of it");
  CHECK_PRINTS(source.rdbuf(), " all of it");
  CHECK_EQ((ostrstream() << L'\x1234').rdstate(), ios::badbit);

  // A failed extraction leaves the output side open, and a padded string goes out whole like any other.
  char text[16] = "";
  strstream both(text, sizeof text, ios::out);
  int number;
  CHECK(!(both >> number));
  both << setw(4) << "ab" << setw(3) << 5 << "cd";
  CHECK_STR(text, "  ab  5cd");
}

TEST(values_read_back) {
  static const long bases[] = {ios::dec, ios::oct, ios::hex},
                    sides[] = {ios::left, ios::right, ios::internal},
                    forms[] = {0, ios::fixed, ios::scientific};
  for (int i = 0; i < 3000; ++i) {
    long long integer = (long long)(random_below(1 << 24) * 0x9E3779B97F4A7C15ull) >> random_below(64),
              integer_back;
    // There are at most 30 binary places, so 30 decimals hold the value exactly, in fixed form
    // too.
    double real = ldexp(int(random_below(1 << 24)) - (1 << 23), random_below(60) - 30), real_back;
    long side = sides[i % 3], base = bases[i / 3 % 3];
    long extras = random_below(0x800) & (ios::showbase | ios::showpoint | ios::uppercase | ios::showpos);

    strstream stream;
    stream.flags(side | base | forms[i / 9 % 3] | extras);
    // Zeros between the sign or prefix and the digits leave the value alone; after a left-aligned
    // number they would change it.
    stream << setfill(side == ios::internal ? '0' : ' ') << setprecision(30);
    stream << setw(random_below(30)) << integer << ' ' << setw(random_below(60)) << real;
    // A printed prefix has to choose the base itself. Decimal keeps its base, or a zero-filled
    // 0042 would be read as octal, giving 34.
    stream.flags(ios::skipws | (extras & ios::showbase && base != ios::dec ? 0 : base));
    if (!CHECK(stream >> integer_back >> real_back && integer_back == integer && real_back == real)) break;
  }
}

TEST(older_functions) {
  // A width too small cuts numbers on the left, 12345 to 345, but strings on the right, abcdef to
  // abc.
  CHECK_PRINTS(dec(12345, 3) << dec(-5, 4) << dec(LONG_MIN) << hex(255) << oct(-1),
               "345  -5-2147483648ff37777777777");
  CHECK_PRINTS(str("abcdef", 3) << str("ab", 4) << chr(200, 2) << chr('x') << form("%03d", 7),
               "abc  ab  x007");
  for (int i = 0; i < 50; ++i) CHECK_EQ(strlen(form("%200s", str("x", 1 + i * 3))), 200);
  static char huge[3000];
  // The last byte stays zero as the terminator; the 2999 characters before it are cut to 1023.
  CHECK_EQ(strlen(str(static_cast<char*>(memset(huge, 'x', sizeof huge - 1)))), 1023);
}

// Threads share the ring, so one may overwrite another's text; but every slot stays inside the ring, and a
// short text always finds room.
TEST(older_functions_from_threads) {
  constexpr int kThreads = 8;
  auto fill = [](void*) {
    for (int i = 0; i < 500000; ++i) {
      dec(i, 250);
      form("%d", i);
    }
  };
  int ids[kThreads];
  for (int& id : ids) id = _beginthread(fill, nullptr, 65536, nullptr);
  for (int id : ids) CHECK(id != -1 && _SysWaitThread(id) == HOST_OK);
  // The threads have been waited for, so they can no longer overwrite these texts before the
  // comparison.
  CHECK_PRINTS(dec(7, 2) << form("%s", "ring"), " 7ring");
}

SCENARIO(form_overflow) { form("%5000000d", 1); }
