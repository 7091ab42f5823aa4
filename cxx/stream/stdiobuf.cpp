// The buffer over a stream of the C library.
#include <stdiostream.h>

namespace {

// A refusal does not spoil the stream.
int push_back(FILE* file, int c) {
  if (ferror(file)) return EOF;
  int result = ungetc(c, file);
  if (ferror(file)) clearerr(file);
  return result;
}

// Moving by 0 is what the C library asks for between reading and writing.
bool move_by(FILE* file, long offset) {
  long position = ftell(file);
  return position >= 0 && fseek(file, position + offset, SEEK_SET) == 0;
}

}  // namespace

stdiobuf::stdiobuf(FILE* stream) : streambuf(nullptr, 0), file(stream), last_access(ios::in), single_char() {}

stdiobuf::~stdiobuf() {
  if (file) fflush(file);
}

void stdiobuf::__return_input() {
  if (in_avail()) push_back(file, sgetc());
  setg(nullptr, nullptr, nullptr);
}

int stdiobuf::overflow(int c) {
  if (!file || c == EOF) return EOF;
  if (last_access == ios::in) {
    __return_input();
    move_by(file, 0);
  }
  last_access = ios::out;
  return fputc(c, file);
}

int stdiobuf::underflow() {
  if (in_avail()) return sgetc();
  if (!file) return EOF;
  if (last_access == ios::out) move_by(file, 0);
  last_access = ios::in;
  int c = feof(file) ? EOF : fgetc(file);
  if (c == EOF) return EOF;
  single_char = c;
  setg(&single_char, &single_char, &single_char + 1);
  return c;
}

int stdiobuf::pbackfail(int c) {
  if (!file) return EOF;
  if (!in_avail()) return push_back(file, c);
  // The character that is waiting must come after the new one.
  if (push_back(file, sgetc()) == EOF) return EOF;
  single_char = c;
  return c;
}

int stdiobuf::sync() {
  if (!file) return EOF;
  if (last_access == ios::out && fflush(file) == EOF) return EOF;
  __return_input();
  return move_by(file, 0) ? 0 : EOF;
}

streampos stdiobuf::seekoff(streamoff offset, ios::seek_dir origin, int) {
  if (!file) return EOF;
  __return_input();
  bool moved = origin == ios::cur
                   ? move_by(file, offset)
                   : (origin == ios::beg || origin == ios::end) && fseek(file, offset, origin) == 0;
  return moved ? ftell(file) : EOF;
}

stdiostream::stdiostream(FILE* file) : stdio_buffer_(file) { init(&stdio_buffer_); }
stdiostream::~stdiostream() { buffer = nullptr; }
stdiobuf* stdiostream::rdbuf() { return &stdio_buffer_; }
