// The base of all buffers. It has neither source nor sink, but what is written to it can be read back.
#include <io.h>
#include <iostream.h>
#include <stdio.h>
#include <string.h>

namespace {

constexpr int kDefaultSize = 1024;

}  // namespace

streambuf::streambuf()
    : owned_(), unbuffered_(), base_(), pbase_(), pptr_(), epptr_(), gptr_(), egptr_(), eback_(), buflen_() {}
streambuf::streambuf(char* area, int size) : streambuf(area, size, 0) {}
streambuf::streambuf(char* area, int size, int count) : streambuf() { setbuf(area, size, count); }
streambuf::~streambuf() { setb(nullptr, nullptr); }

streambuf* streambuf::setbuf(char* area, int size) { return setbuf(area, size, 0); }
streambuf* streambuf::setbuf(unsigned char* area, int size) {
  return setbuf(reinterpret_cast<char*>(area), size);
}

streambuf* streambuf::setbuf(char* area, int size, int count) {
  if (base_) return nullptr;
  unbuffered_ = !area || size <= 0;
  if (unbuffered_) {
    area = nullptr;
    size = count = 0;
  }
  setb(area, area + size);
  setg(area, area, count < 0 ? area - count : area + count);
  setp(area + max(count, 0), area + size);
  return this;
}

int streambuf::doallocate() {
  char* area = new char[kDefaultSize];
  if (!area) return EOF;
  setb(area, area + kDefaultSize, 1);
  return 1;
}

int streambuf::overflow(int c) {
  if (c == EOF) return uint8_t(c);
  return allocate() != EOF && pptr_ < epptr_ ? sputc(c) : EOF;
}

int streambuf::underflow() {
  if (gptr_ && egptr_ < pptr_) egptr_ = pptr_;
  return gptr_ < egptr_ ? __byte(*gptr_) : EOF;
}

int streambuf::pbackfail(int) { return EOF; }
int streambuf::sync() { return base_ && (gptr_ < egptr_ || pptr_ > pbase_) ? EOF : 0; }
streampos streambuf::seekoff(streamoff, ios::seek_dir, int) { return EOF; }
streampos streambuf::seekpos(streampos position, int mode) { return seekoff(position, ios::beg, mode); }

int streambuf::x_snextc() {
  if (egptr_ && gptr_ == egptr_) return underflow();
  // There was no character to step over, so the step is taken back and made again on fresh input.
  if (gptr_ > egptr_) --gptr_;
  return sbumpc() == EOF ? EOF : sgetc();
}

// An unbuffered object usually has no room, so that each character reaches overflow.
int streambuf::xsputn(const char* text, int n) {
  for (int placed = 0; placed < n;) {
    if (int count = min<int>(epptr_ - pptr_, n - placed); count > 0) {
      memcpy(pptr_, text + placed, count);
      pptr_ += count;
      placed += count;
    } else if (overflow(__byte(text[placed])) == EOF) {
      return placed;
    } else {
      ++placed;
    }
  }
  return n;
}

int streambuf::xsgetn(char* text, int n) {
  int delivered = 0;
  while (delivered < n && sgetc() != EOF) {
    // An unbuffered underflow need only point gptr at its character.
    int count = unbuffered_ ? 1 : min(in_avail(), n - delivered);
    memcpy(text + delivered, gptr_, count);
    gptr_ += count;
    delivered += count;
  }
  return delivered;
}

void streambuf::dbp() {
  auto print = [](const char* format, auto*... addresses) {
    char text[256];
    _write(1, text, _sprintfieee(text, format, uintptr_t(addresses)...));
  };
  print("buf at %#x, base=%#x, ebuf=%#x, ", this, base_, ebuf());
  print("pptr=%#x, epptr=%#x, ", pptr_, epptr_);
  print("eback=%#x, gptr=%#x, egptr=%#x\n", eback_, gptr_, egptr_);
}
