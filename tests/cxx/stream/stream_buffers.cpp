/*
 * Tests the stream buffers, both directly and beneath streams: a derived class with its own queue,
 * the plain base class, and the string buffers that grow or work in a caller's array. Characters
 * are put in and read back, and the checks look at what is kept, what is refused and who frees the
 * memory. Much of it concerns edges: a full array, the end of the input, a null array, and the
 * character 0xFF, which must not pass for EOF.
 */
#include <new.h>
#include <stdlib.h>
#include <string.h>
#include <strstream.h>

#include "check.h"

// Passes characters one at a time through a queue, in capitals.
class Shouting : public streambuf {
 public:
  Shouting() : streambuf(0, 0) {}
  // With no put area every character comes here, already one at a time. The queue never wraps, so
  // a test may write 64 characters at most.
  int overflow(int c) override { return queue_[tail_++] = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
  int underflow() override {
    if (head_ == tail_) return EOF;
    // The get area is a single character, and head_ moves on when it is offered, not when it is
    // taken. The next call comes only once that character has been used.
    setg(queue_ + head_, queue_ + head_, queue_ + head_ + 1);
    return queue_[head_++];
  }

 private:
  char queue_[64];
  int head_ = 0, tail_ = 0;
};

TEST(derived_buffer) {
  Shouting queue;
  ostream(&queue) << "a rather long text " << -12 << ' ' << 2.5 << endl;
  istream in(&queue);
  char word[8], block[16] = "";
  int number;
  double real;
  (in >> word >> ws).read(block, 11).ignore(9, ' ').ignore(9, ' ') >> number >> real;
  // The first ignore takes just the blank after LONG and the second takes TEXT with its blank,
  // which leaves the numbers next.
  CHECK_STR(word, "A");
  CHECK_STR(block, "RATHER LONG");
  CHECK(in.good() && number == -12 && real == 2.5 && in.get() == '\n' && in.get() == EOF);
}

TEST(base_class) {
  char area[4];
  streambuf buffer(area, sizeof area);
  CHECK(!buffer.setbuf(area, 2));
  // Only four of the five characters fit.
  CHECK_EQ(buffer.sputn("ab\377de", 5), 4);
  CHECK(buffer.sync() == EOF && buffer.overflow(EOF) == 0xFF);
  // The first step leaves 'a' behind. The \377 must arrive as 0xFF, while the real end gives EOF
  // however often it is asked.
  CHECK(buffer.snextc() == 'b' && buffer.snextc() == 0xFF && buffer.snextc() == 'd');
  CHECK(buffer.snextc() == EOF && buffer.snextc() == EOF);
  // At the end there is still room to go back, and the character put back replaces the 'd'.
  CHECK(buffer.sputbackc('x') == 'x' && buffer.sbumpc() == 'x');
}

TEST(reading_without_a_get_area) {
  struct WriteOnly : streambuf {
    WriteOnly() { setp(area, area + sizeof area); }
    char area[4];
  } buffer;
  buffer.sputc('a');
  // What was written does not become readable by itself, since this buffer was given a put area
  // only.
  CHECK(buffer.sgetc() == EOF && buffer.in_avail() == 0 && buffer.sbumpc() == EOF && buffer.snextc() == EOF);
}

TEST(stepping_at_the_end_loses_nothing) {
  strstreambuf buffer;
  buffer.sputc('a');
  // The second step is made at the end already. If it moved on all the same, the 'b' written next
  // would be lost.
  CHECK(buffer.snextc() == EOF && buffer.snextc() == EOF);
  buffer.sputn("bcd", 3);
  CHECK_EQ(buffer.x_snextc(), 'b');
  CHECK_EQ(buffer.snextc(), 'c');
}

static long sizes[4];
static int allocations, releases;

TEST(growth_and_ownership) {
  // Refuses the fourth request, which ends the growth and the loop below.
  auto allocate = [](long size) { return allocations == 3 ? 0 : malloc(sizes[allocations++] = size); };
  auto release = [](void* block) {
    ++releases;
    free(block);
  };
  {
    strstreambuf buffer(allocate, release);
    int count = 0;
    while (buffer.sputc(count & 0xFF) != EOF) ++count;
    // Each block is twice the last and 4 more: 64, 132, 268. All 268 bytes of the last one are
    // used before growth fails.
    CHECK(sizes[0] == 64 && sizes[1] == 132 && sizes[2] == 268 && count == 268 && buffer.pcount() == 268);
    for (int i = 0; i < count; ++i) CHECK_EQ(buffer.sbumpc(), i & 0xFF);
  }
  // Two blocks were outgrown and the destructor gave back the third, all through the release
  // function.
  CHECK_EQ(releases, 3);
  CHECK(!ostrstream().str());
}

TEST(callers_array) {
  char* area = strcpy(static_cast<char*>(before_protected_page(6)), "ab");
  // Appending starts at the zero that ends "ab", so four characters still fit and the stream fails
  // at 'g'.
  ostrstream appending(area, 6, ios::app);
  CHECK(!(appending << "cdefgh") && memcmp(area, "abcdef", 6) == 0);
  CHECK(!(strstream(area, 6, ios::in) << 'x'));
  // A flush of an array that holds all that was written has nothing to do, also when the array is full.
  for (int size = 3; size <= 5; ++size) {
    char line[5];
    CHECK(ostrstream(line, size) << "ab" << endl && memcmp(line, "ab\n", 3) == 0);
  }

  static char large[5000];
  // A size of -1 sets no limit. The 4000 characters stay within the array, whose remaining zeros
  // end the string for strlen.
  ostrstream unlimited(large, -1);
  for (int i = 0; i < 1000; ++i) unlimited << 1234;
  CHECK(unlimited.good() && strlen(large) == 4000);

  istrstream constant("abc");
  // Position 3 is just behind the last character and is refused, yet a later seek from the end
  // works and leaves the stream good.
  CHECK(constant.seekg(3).bad() && constant.seekg(-1, ios::end).get() == 'c' && constant.putback('c').good());
}

TEST(destroyed_stream_refuses_output) {
  static char area[8];
  alignas(ostrstream) static unsigned char storage[sizeof(ostrstream)];
  ostrstream* out = new (storage) ostrstream(area, sizeof area);
  *out << "ab";
  out->~ostrstream();
  *out << "cd" << 42 << 'x';
  CHECK(out->fail() && strcmp(area, "ab") == 0);
}

TEST(seeking_in_what_was_written) {
  strstream stream;
  stream << "abcdef";
  // The get and put positions are separate: reading goes on at 3 while the 'X' moves the put
  // position back to 2. What lies beyond that is still readable, hence "def".
  CHECK_EQ(stream.seekg(2).get(), 'c');
  stream.seekp(1) << 'X';
  char rest[8];
  stream >> rest;
  CHECK_STR(rest, "def");
  stream.clear();
  CHECK_EQ(stream.get(), EOF);
  CHECK_EQ(stream.tellp(), 2);

  strstream measured;
  measured << "abc";
  CHECK_EQ(measured.rdbuf()->seekoff(0, ios::end), 3); /* the put position: no pointer moves */
  CHECK_EQ(measured.get(), 'a');
}

TEST(a_literal_zero_is_a_null_array) {
  struct Counting : streambuf {
    streambuf* setbuf(char* area, int size) override { return ++calls, streambuf::setbuf(area, size); }
    int calls = 0;
  } counting;
  // Called through the base, because the override in Counting hides the other forms of setbuf. The
  // count shows that each form ends up in the override.
  streambuf* buffer = &counting;
  CHECK(buffer->setbuf(0, 0) == buffer && counting.calls == 1 && buffer->sputc('a') == EOF);
  CHECK(cout.rdbuf()->setbuf(0, 0) == cout.rdbuf()); /* nothing has been written, so it has no buffer yet */

  unsigned char bytes[4];
  streambuf plain;
  CHECK(plain.setbuf(bytes, sizeof bytes) == &plain && plain.sputc('b') == 'b' && bytes[0] == 'b');
  unsigned char mine[2];
  CHECK(buffer->setbuf(mine, sizeof mine) == buffer && counting.calls == 2 && buffer->sputc('e') == 'e');
  // A buffer that already has an array refuses another, so bytes keeps its 'b' for the check
  // further down.
  CHECK(mine[0] == 'e' && buffer->setbuf(bytes, 2) == nullptr && counting.calls == 3);

  ostrstream dynamic(0, 0);
  const char* expected = "grows past sixty-four characters, as a buffer of its own does: 1234567890";
  dynamic << "grows past sixty-four characters, as a buffer of its own does: " << 1234567890 << ends;
  CHECK_EQ(dynamic.pcount(), strlen(expected) + 1);
  CHECK_STR(dynamic.str(), expected);
  // Asking for the string froze the block, so freeing it is now the caller's task.
  delete[] dynamic.str();
  strstream both(0, 0);
  both << "in and out";
  char word[4];
  CHECK(both >> word && strcmp(word, "in") == 0);
  strstreambuf empty(0, 0);
  CHECK(empty.sputc('c') == 'c' && empty.sgetc() == 'c');

  signed char text[8] = "ab";
  ostrstream(text, sizeof text, ios::app) << 'c';
  // Writing starts at the third argument, behind the 'b' from above. With a null there, as below,
  // the buffer is for reading only.
  strstreambuf(bytes, sizeof bytes, bytes + 1).sputn("xyz", 3);
  CHECK(strcmp(reinterpret_cast<char*>(text), "abc") == 0 && memcmp(bytes, "bxyz", 4) == 0);
  CHECK(strstreambuf(bytes, sizeof bytes, 0).sputc('d') == EOF);
}

SCENARIO(dbp) { streambuf().dbp(); }
