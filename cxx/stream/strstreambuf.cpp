// The buffer over an array. The get area ends at the furthest point written, as far as that has been noticed.
#include <string.h>
#include <strstream.h>

#include <new>

namespace {

// The least that doallocate asks for, and what a size given without an array must exceed to count.
constexpr int kSmallestSize = 64;
// How much of an array without a limit is taken into use at a time.
constexpr int kUnlimitedStep = 1024;

}  // namespace

strstreambuf::strstreambuf() : strstreambuf(nullptr, nullptr) {}

strstreambuf::strstreambuf(int first_size) : strstreambuf() {
  if (first_size > 0) next_size = first_size;
}

// Frozen until doallocate has obtained an array. A next_size other than 0 marks a buffer that may
// grow; init sets 0 for a program's own array.
strstreambuf::strstreambuf(void* (*allocate)(long), void (*release)(void*))
    : allocfn(allocate), freefn(release), unlimited(0), frozen(1), next_size(kSmallestSize) {}

strstreambuf::strstreambuf(char* area, int size, char* put_start)
    : allocfn(), freefn(), unlimited(), frozen(), next_size() {
  init(area, size, put_start);
}

strstreambuf::strstreambuf(signed char* area, int size, signed char* put_start)
    : strstreambuf(reinterpret_cast<char*>(area), size, reinterpret_cast<char*>(put_start)) {}

strstreambuf::strstreambuf(unsigned char* area, int size, unsigned char* put_start)
    : strstreambuf(reinterpret_cast<char*>(area), size, reinterpret_cast<char*>(put_start)) {}

strstreambuf::~strstreambuf() {
  // Only an array obtained here is released: a frozen one may be in the program's hands, and
  // next_size 0 means that the program supplied it.
  if (!frozen && next_size != 0 && base()) __release_area();
}

// A positive size is the array's length, 0 stands for a terminated string and a negative size for
// no limit. Without an array, the size is only a wish for the first allocation.
void strstreambuf::init(char* area, int size, char* put_start) {
  char* end = area;
  if (area) {
    unlimited = size < 0;
    end += size > 0 ? size : size == 0 ? strlen(area) : kUnlimitedStep;
    next_size = 0;
    frozen = 1;
  } else if (size > kSmallestSize) {
    next_size = size;
  }
  // A null put start fails this test. When writable, the get area stops where writing begins: 80
  // bytes with put_start at area + 5 give 5 to read and 75 to write.
  bool writable = area && put_start >= area && put_start <= end;
  setb(area, end);
  setp(writable ? put_start : nullptr, writable ? end : nullptr);
  setg(area, area, writable ? put_start : end);
}

char* strstreambuf::str() {
  // From here on the array is neither moved nor released, so the pointer stays good until the
  // program calls freeze(0).
  freeze(1);
  return base();
}

void strstreambuf::freeze(int value) { frozen = value; }
int strstreambuf::pcount() { return pptr() ? pptr() - base() : 0; }

// Takes no array, only a size for a later allocation, and refuses when the program's own array is
// in use.
streambuf* strstreambuf::setbuf(char* area, int size) {
  if (area || (base() && next_size == 0)) return nullptr;
  next_size = size;
  return this;
}

char* strstreambuf::__obtain(unsigned size) {
  return static_cast<char*>(allocfn ? allocfn(size) : operator new[](size));
}

void strstreambuf::__release_area() { freefn ? freefn(base()) : operator delete(base()); }

// Moves the end of the get area up to the put pointer, never back.
void strstreambuf::__expose_output() {
  if (egptr() < pptr()) setg(base(), gptr(), pptr());
}

int strstreambuf::doallocate() {
  next_size = max(next_size, kSmallestSize);
  char* area = __obtain(next_size);
  if (!area) return EOF;
  frozen = 0;
  setb(area, area + next_size);
  setp(area, ebuf());
  setg(area, area, area);
  return 1;
}

// An unlimited array only has its put area extended in place. A growing one is copied to a larger
// array, so pointers into the old one become invalid.
bool strstreambuf::__make_room() {
  if (next_size == 0 || frozen) {
    if (!unlimited || !pptr()) return false;
    setp(pptr(), pptr() + kUnlimitedStep);
    return true;
  }

  // 64 bytes grow to 132, then to 268, unless setbuf has asked for more.
  unsigned size = max<unsigned>(2u * blen() + 4, next_size);
  char* area = __obtain(size);
  if (!area) return false;
  __expose_output();
  // Kept as offsets because the old array is released before the pointers are set again. The
  // output had to be exposed first, or length would leave out what was written since the last
  // read.
  int put_offset = pptr() - base(), get_offset = gptr() - base(), length = egptr() - base();
  memcpy(area, base(), length);
  __release_area();
  setb(area, area + size);
  setp(area + put_offset, ebuf());
  setg(area, area + get_offset, area + length);
  return true;
}

int strstreambuf::overflow(int c) {
  if (!base()) {
    allocate();
    if (!base()) return EOF;
  } else if (epptr() - pptr() < 2 && !__make_room()) {
    // A buffer that cannot grow has nothing to flush: all that was written is in place.
    if (c != EOF || !pptr()) return EOF;
  }
  return c == EOF ? 0 : sputc(c);
}

// Without a put area nothing can have been added, so the end is final. Otherwise EOF is only for
// now: after a later write, reading goes on.
int strstreambuf::underflow() {
  if (!pptr() || !egptr()) return EOF;
  __expose_output();
  return in_avail() ? sgetc() : EOF;
}

streampos strstreambuf::seekoff(streamoff offset, ios::seek_dir origin, int mode) {
  // The wider type keeps the sums below from overflowing before the range is checked.
  long long target = offset;
  // With both in and out in the mode, the get position is the one that counts.
  if (origin == ios::cur) target += mode & ios::in ? gptr() - base() : pcount();
  if (origin == ios::end) target += max(egptr(), pptr()) - base();
  if (target < 0 || target != streampos(target)) return EOF;

  // The put position of a growing buffer may stand at its very end. Asking for it moves neither pointer.
  if (mode & ios::out && target == pcount() && next_size != 0 && !frozen) return target;
  if (target >= blen() && !unlimited) return EOF;
  if (mode & ios::in) setg(base(), base() + target, egptr());
  // Exposing comes first, since moving the put pointer back would lose the furthest point written.
  if (mode & ios::out && pptr()) {
    __expose_output();
    setp(base() + target, epptr());
  }
  return target;
}
