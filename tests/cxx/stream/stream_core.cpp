/*
 * Tests the state and the plumbing of the stream classes: streams without a buffer, user words,
 * manipulators, assignment, and streams tied to one another. The tie tests share two buffers, of
 * which Flushed counts its flushes and Leaving can also leave one by a throw or a jump, as way_out
 * says. That variable and the two static streams carry over from test to test, so each test must
 * set way_out back to 0 before it relies on an ordinary flush.
 */
#include <iomanip.h>
#include <limits.h>
#include <new.h>
#include <setjmp.h>
#include <strstream.h>

#include "../common/frames.h"
#include "check.h"

TEST(no_buffer) {
  iostream stream(static_cast<streambuf*>(0));
  CHECK_EQ(stream.rdstate(), ios::failbit | ios::fatalbit);
  // The second round begins with clear(), which must not make a stream without a buffer usable.
  for (int round = 0; round < 2; ++round, stream.clear()) {
    char line[4];
    stream << 'c' << "text" << 1 << 1.5 << L"wide" << endl;
    stream.write("ab", 2).seekp(0);
    stream.getline(line, sizeof line).seekg(0) >> ws >> line[0];
    CHECK(!stream && stream.get() == EOF && stream.tellp() == EOF);
  }
}

TEST(user_words_and_bits) {
  ostrstream stream;
  CHECK_EQ(ios::xalloc(), 0);
  CHECK_EQ(ios::xalloc(), 1);
  // A negative index stands for word 0, as the checks below show by reading the 7 back.
  stream.iword(-5) = 7;
  for (int i = 1; i < 100; i += 7) {
    // Both functions reach the same words, so pword(0) gives the 7 as a pointer. The words skipped
    // by the step of 7 must read as zero after every growth.
    CHECK(stream.iword(i) == 0 && stream.pword(i - 1) == (i == 1 ? (void*)7 : 0));
    stream.iword(i) = -1;
  }
  CHECK(stream.good() && stream.iword(0) == 7);
  // No array can be made that large, so the stream fails.
  stream.iword(INT_MAX) = 1;
  CHECK_EQ(stream.rdstate(), ios::failbit);

  // The bits 16 to 31 are handed out one by one, and 0 says that none is left.
  for (int i = 16; i < 32; ++i) CHECK_EQ(ios::bitalloc(), long(1ul << i));
  CHECK_EQ(ios::bitalloc(), 0);
}

static ostream& stars(ostream& stream, int count) { return stream << setfill('*') << setw(count) << ""; }
static ios& set_word(ios& stream, long value) {
  stream.iword(0) = value;
  return stream;
}

TEST(own_manipulators) {
  strstream stream;
  OAPP(int) rule(stars);
  // A base of 7 is not supported and gives decimal, so the second 255 is written in full after the
  // "ff".
  stream << rule(3) << SMANIP(long)(set_word, 9) << setbase(16) << 255 << setbase(7) << 255 << ends;
  CHECK_STR(stream.str(), "***ff255");
  CHECK_EQ(stream.iword(0), 9);
  // The call of str() froze the block, and this returns it to the stream, which then frees it.
  stream.freeze(0);
}

TEST(assignment_starts_afresh) {
  ostrstream target;
  ostream_withassign first, second;
  CHECK_EQ(first.rdstate(), ios::fatalbit);
  first = target;
  first << hex << setprecision(2);
  second = first;
  CHECK(second.good() && second.rdbuf() == target.rdbuf());
  // Assignment takes over the buffer but not the format: hex and the precision of 2 stay behind. A
  // negative precision is replaced by 6.
  CHECK(second.flags() == (ios::skipws | ios::dec) && second.precision(-1) == 6 && second.precision() == 6);
}

TEST(older_constructors) {
  char area[] = "12 34";
  int a = 0, b = 0;
  istream(5, area) >> a >> b;
  CHECK(a == 12 && b == 34);
  ostream out(3, area);
  out << 98765;
  CHECK(out.bad());
  // Three digits fit, and the last two characters are left from the old text.
  CHECK_STR(area, "98734");
}

// A stream that owned its buffer keeps no pointer to it once destroyed.
TEST(destroyed_owner_refuses_output) {
  char area[] = "....";
  alignas(ostream) static unsigned char storage[sizeof(ostream)];
  ostream* out = new (storage) ostream(sizeof area - 1, area);
  *out << "ab";
  out->~ostream();
  *out << "cd" << 1 << 'x';
  CHECK(out->fail() && !out->rdbuf());
  CHECK_STR(area, "ab..");
}

// Counts the flushes that reach it. Its sync fails while input is waiting, as a plain buffer's does.
struct Flushed : streambuf {
  explicit Flushed(int input = 0) {
    // The first four characters are for output and the last three are the input, of which the
    // argument says how many are offered.
    setb(area, area + sizeof area);
    setp(area, area + 4);
    setg(area + 4, area + 4, area + 4 + input);
  }
  // Drops what was written by starting the put area afresh, then stores the character that found
  // no room.
  int overflow(int c) override {
    ++flushes;
    setp(area, area + 4);
    return c == EOF ? 0 : sputc(c);
  }
  char area[8] = "....xyz";
  int flushes = 0;
};

TEST(ties_that_make_a_ring) {
  Flushed own(3);
  iostream self(&own);
  self.tie(&self);
  char block[4];
  self << "ab";
  // The tie's flush happens once, though the stream is tied to itself and the three waiting
  // characters make its sync fail.
  CHECK(self.read(block, 4).gcount() == 3 && own.flushes == 1);
  // Reading 4 of 3 characters ended the input, and that state would stop the next output.
  self.clear();
  self << "cd";
  CHECK(self.flush().good() && own.flushes == 2);

  Flushed first, second;
  ostream one(&first), two(&second);
  one.tie(&two);
  two.tie(&one);
  first.sputc('a');
  second.sputc('b');
  // Flushing one stream flushes the other through the tie, but the ring is not followed round a
  // second time.
  CHECK(one.flush().good() && two.good() && first.flushes == 1 && second.flushes == 1);
  second.sputc('c');
  CHECK(one << 'd' && second.flushes == 2 && one.tie() == &two);
}

// A buffer of the program's own may leave the flush of a tie by a throw or a jump. The stream that was tied
// is tied still, in the clause that catches the throw and afterwards.
static jmp_buf left_flush;
static int way_out;  // 1 throws, 2 jumps

struct Leaving : Flushed {
  int overflow(int c) override {
    if (way_out == 1) throw_letter<'X'>();
    if (way_out == 2) longjmp(left_flush, 1);
    return Flushed::overflow(c);
  }
};

// The buffers come before the streams that use them, and so are constructed first.
static Leaving tied_buffer;
static Flushed own_buffer;
static ostream tied(&tied_buffer), own(&own_buffer);

// Puts a character into the tied stream so that there is something to flush. The output to the
// other stream must then flush it exactly once.
static bool tie_flushed() {
  int before = tied_buffer.flushes;
  tied << 't';
  own << 'o';
  return tied_buffer.flushes == before + 1;
}

TEST(a_tie_whose_flush_is_left) {
  own.tie(&tied);
  for (int way = 1; way <= 2; ++way) {
    // Without waiting output the flush would never reach overflow, and nothing would be left
    // early.
    tied << 'a';
    way_out = way;
    if (way == 1)
      CHECK(try_catch([] { own << 'x'; }, "1X", [](void*) { CHECK((way_out = 0, tie_flushed())); }));
    else if (!setjmp(left_flush))
      own << 'x';
    way_out = 0;
    CHECK(tie_flushed() && own.tie() == &tied);
  }
  // Only the throw destroys an object; the jump adds nothing to the trace.
  CHECK_TRACE("~X");
}

// The clause may destroy the stream whose tie's flush it left; the unwind that follows touches it no more.
TEST(a_stream_destroyed_by_the_clause) {
  alignas(ostream) static unsigned char place[sizeof(ostream)];
  static ostream* stream;
  stream = new (place) ostream(&own_buffer);
  stream->tie(&tied);
  tied << 'a';
  way_out = 1;
  CHECK(try_catch([] { *stream << 'x'; }, "1X",
                  [](void*) {
                    stream->~ostream();
                    // A pattern over the dead stream, in which a later write, such as one that
                    // restores the tie, would show.
                    memset(place, 0x55, sizeof place);
                  }));
  way_out = 0;
  size_t changed = 0;
  for (unsigned char byte : place) changed += byte != 0x55;
  CHECK_EQ(changed, 0);
  CHECK_TRACE("~X");
}

SCENARIO(copying_aborts) { ios copy(cout); }
