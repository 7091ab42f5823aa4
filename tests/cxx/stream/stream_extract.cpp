/*
 * Feeds short texts to input streams and checks the value, the state bits and the place where
 * reading stopped. Numbers go through tables of cases, each read by a fresh stream, so no case
 * depends on another. The tests on words, blocks and double bytes take one stream through a series
 * of calls, so the order of those calls matters.
 */
#include <float.h>
#include <iomanip.h>
#include <limits.h>
#include <math.h>
#include <string.h>
#include <strstream.h>
#include <wchar.h>

#include "check.h"

// No case expects to read the number 77, so finding it afterwards shows that the extraction stored
// nothing.
enum { kEof = ios::eofbit, kFail = ios::failbit, kBad = ios::badbit, kUntouched = 77 };

template <class Value>
struct Case {
  const char* input;
  Value value;
  int state, next;
  // Zero leaves no base chosen and the prefix decides: 0x1F is 31, while 0179 is octal 017, or 15,
  // and stops at the 9.
  long base = ios::dec;
};

template <class Value, size_t N>
static void check_cases(const Case<Value> (&cases)[N]) {
  for (const auto& expected : cases) {
    istrstream in(expected.input);
    in.setf(expected.base, ios::basefield);
    Value value = kUntouched;
    in >> value;
    if (!CHECK(value == expected.value) || !CHECK_EQ(in.rdstate(), expected.state) ||
        !CHECK_EQ(in.rdbuf()->sgetc(), expected.next))
      say(expected.input);
  }
}

TEST(integers) {
  check_cases<long>({{"  -0x1F", -31, 0, EOF, 0},
                     {"-0x1F", 0, 0, 'x'},
                     {"0179", 15, 0, '9', 0},
                     {"0 ", 0, 0, ' ', 0},
                     {"0x ", kUntouched, kFail, ' ', 0},
                     {"1Fg", 31, 0, 'g', ios::hex},
                     {"G", kUntouched, kFail, 'G', ios::hex},
                     {"-G", kUntouched, kFail, 'G', ios::hex},
                     {"+ ", 0, 0, ' '},
                     {"-", 0, 0, EOF},
                     {"x", 0, kFail, 'x'},
                     {" ", kUntouched, kEof | kFail, EOF},
                     {"-2147483648", LONG_MIN, 0, EOF},
                     {"4294967298", 2, 0, EOF}});
  check_cases<int>({{"x", kUntouched, kFail, 'x'}, {"-x", 0, 0, 'x'}});
  // Out of range keeps the low 16 bits and fails: 70000 - 65536 = 4464. The long above wrapped to
  // 2 without failing.
  check_cases<short>({{"70000", 4464, kFail, EOF}, {"-32768", -32768, 0, EOF}});
  check_cases<unsigned short>({{"65535", 65535, 0, EOF}, {"-1", 65535, kFail, EOF}});
  check_cases<unsigned long>({{"4294967295", ULONG_MAX, 0, EOF}});
  check_cases<unsigned long long>({{"18446744073709551615", ULLONG_MAX, 0, EOF}});
}

TEST(floating) {
  // Unlike an integer, a number that ends with the text sets eofbit.
  check_cases<double>({{"-.5e+1x", -5, 0, 'x'},
                       {"00.0625", 0.0625, kEof, EOF},
                       {"2.e ", 2, 0, ' '},
                       {"1.5e", kUntouched, kEof | kFail, EOF},
                       {".e5", kUntouched, kBad, 'e'},
                       {"infx", _infinity, 0, 'x'},
                       {"-INFINITY", -_infinity, kEof, EOF},
                       {"INFIX", kUntouched, kFail, 'X'},
                       {"na", kUntouched, kEof | kFail, EOF},
                       {"1e-99999999999999999999999", 0, kEof, EOF}});
  long double real = 0;
  CHECK(istrstream("-Nan") >> real && real != real && __builtin_signbit(real));

  strstream long_texts;
  // The first text is 25, 3000 zeros and e-3001, thus 2.5; the second is a point, 2999 zeros, 5
  // and e3000, thus 5.
  long_texts << setfill('0') << 25 << setw(3000) << ""
             << "e-3001 ." << setw(3000) << 5 << "e3000";
  CHECK(long_texts >> real && real == 2.5 && long_texts >> real && real == 5);

  float small = 0;
  // With overflow unmasked, narrowing 1e300 to float could trap; the extraction must deliver
  // infinity all the same.
  unsigned control = _control87(0, EM_OVERFLOW);
  istrstream("1e300") >> small;
  CHECK_EQ(_control87(control, MCW_EM), control & ~EM_OVERFLOW);
  CHECK(small == _fposinfi);
}

TEST(words_and_lines) {
  char* four = static_cast<char*>(before_protected_page(4));
  istrstream in(" abcdef\nhi\nlonger\377z");
  in >> setw(4) >> four;
  CHECK_STR(four, "abc");
  CHECK(in.get(four, 4).gcount() == 3 && in.get() == '\n');
  // The count of 3 includes the newline, which is taken but not stored.
  CHECK_EQ(in.getline(four, 4).gcount(), 3);
  CHECK_STR(four, "hi");
  CHECK(in.getline(four, 4).good() && in.peek() == 'g');
  strstreambuf copy;
  // A byte of 0xFF must come back as 255, distinct from EOF.
  CHECK(in.get(copy, '\377').gcount() == 3 && copy.pcount() == 3 && in.get() == 0xFF);
  CHECK_EQ(in.getline(four, 4).rdstate(), kEof);
  CHECK(in.getline(four, 4).rdstate() == (kEof | kFail) && !*four);
}

TEST(blocks) {
  istrstream in("abcde");
  char block[4];
  CHECK(in.read(block, 4).good() && !in.read(block, 4) && in.gcount() == 1);
  CHECK_EQ(in.read(block, 4).gcount(), 0);
  in.clear();
  CHECK(in.seekg(2).ignore(5).rdstate() == (kEof | kFail) && in.gcount() == 3);
  CHECK(istrstream("a").putback('x').bad());
  CHECK_EQ((istrstream("a") >> (streambuf*)0).rdstate(), kFail);
}

SCENARIO(double_bytes) {
  istrstream in(" \x81\x40 a\x82\xA0\x81\x40xyz \x82");
  // The pair 81 40 counts as a space: it is skipped before a word and ends one.
  wchar_t word[8], c;
  in >> word;
  CHECK(wcscmp(word, L"a\x82A0") == 0);
  CHECK(in >> setw(3) >> word >> c && wcscmp(word, L"xy") == 0 && c == 'z');
  CHECK(in.get(c) && c == ' ');
  // A lead byte without its second half fails and stays unread.
  CHECK(in.get(c).rdstate() == kFail && in.rdbuf()->sgetc() == 0x82);

  char bytes[8] = "";
  ostrstream out(bytes, sizeof bytes);
  out << setw(3) << L"\x82A0";
  CHECK_STR(bytes, " \x82\xA0");
}
