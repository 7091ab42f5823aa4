// The streams over an array.
#include <string.h>
#include <strstream.h>

namespace {

// A constant array is never written to: its buffer has no put area.
char* chars(const void* array) { return static_cast<char*>(const_cast<void*>(array)); }

}  // namespace

// Picks the first place to write, which init then checks against the array. With neither out nor
// app and a positive size it is the array's end: no room to write, and all size bytes to read.
// With ate or app the array must already hold a terminated string, and writing starts on its
// terminator: "abc" gives area + 3.
char* __strstream_put_start(char* area, int size, int mode) {
  if (!area) return nullptr;
  if (!(mode & (ios::out | ios::app))) return area + size;
  return mode & (ios::ate | ios::app) ? area + strlen(area) : area;
}

strstreambase::strstreambase() { init(&array_buffer_); }
strstreambase::strstreambase(char* area, int size, char* put_start) : array_buffer_(area, size, put_start) {
  init(&array_buffer_);
}
// As a file stream's: the stream is left without a buffer, and in the state that says so.
strstreambase::~strstreambase() {
  // The array buffer is a member and is destroyed before the base classes are, so they must not
  // keep its address.
  buffer = nullptr;
  clear(state | failbit | fatalbit);
}
strstreambuf* strstreambase::rdbuf() { return &array_buffer_; }

// The null put start makes init leave out the put area, so the text can only be read.
istrstream::istrstream(char* text, int size) : strstreambase(text, size, nullptr) {}
istrstream::istrstream(signed char* text, int size) : istrstream(chars(text), size) {}
istrstream::istrstream(unsigned char* text, int size) : istrstream(chars(text), size) {}
istrstream::istrstream(const char* text, int size) : istrstream(chars(text), size) {}
istrstream::istrstream(const signed char* text, int size) : istrstream(chars(text), size) {}
istrstream::istrstream(const unsigned char* text, int size) : istrstream(chars(text), size) {}
// Size 0 makes init measure the text with strlen, so it must be terminated: "abc" gives three
// characters to read.
istrstream::istrstream(char* text) : istrstream(text, 0) {}
istrstream::istrstream(signed char* text) : istrstream(text, 0) {}
istrstream::istrstream(unsigned char* text) : istrstream(text, 0) {}
istrstream::istrstream(const char* text) : istrstream(text, 0) {}
istrstream::istrstream(const signed char* text) : istrstream(text, 0) {}
istrstream::istrstream(const unsigned char* text) : istrstream(text, 0) {}
istrstream::~istrstream() = default;

ostrstream::ostrstream() = default;
// Adding out means that a mode of 0 or ate alone still gives a put area.
ostrstream::ostrstream(char* area, int size, int mode)
    : strstreambase(area, size, __strstream_put_start(area, size, mode | out)) {}
ostrstream::ostrstream(signed char* area, int size, int mode) : ostrstream(chars(area), size, mode) {}
ostrstream::ostrstream(unsigned char* area, int size, int mode) : ostrstream(chars(area), size, mode) {}
// Runs before the base's destructor, while the buffer still exists. A program's own array, one
// given out by str and a buffer that has allocated nothing all count as frozen, and get no
// terminator here.
ostrstream::~ostrstream() {
  if (!rdbuf()->frozen) rdbuf()->sputc('\0');
}
char* ostrstream::str() { return rdbuf()->str(); }
int ostrstream::pcount() { return rdbuf()->pcount(); }

strstream::strstream() = default;
// The mode is taken as given, unlike ostrstream's, so an array can be opened for reading alone.
strstream::strstream(char* area, int size, int mode)
    : strstreambase(area, size, __strstream_put_start(area, size, mode)) {}
strstream::strstream(signed char* area, int size, int mode) : strstream(chars(area), size, mode) {}
strstream::strstream(unsigned char* area, int size, int mode) : strstream(chars(area), size, mode) {}
strstream::~strstream() = default;
char* strstream::str() { return rdbuf()->str(); }
