// The streams over a file.
#include <fstream.h>

fstreambase::fstreambase() { init(&file_buffer_); }

fstreambase::fstreambase(const char* name, int mode, int permissions) : fstreambase() {
  open(name, mode, permissions);
}

fstreambase::fstreambase(int handle) : file_buffer_(handle) {
  init(&file_buffer_);
  verify(_is_fd_open(handle));
}

fstreambase::fstreambase(int handle, char* area, int size) : file_buffer_(handle, area, size) {
  init(&file_buffer_);
  verify(_is_fd_open(handle));
}

// The member buffer goes with this object. A stream without a buffer says so in its state, which refuses
// any later input or output: the destructor of another static object may still use this one.
fstreambase::~fstreambase() {
  buffer = nullptr;
  clear(state | failbit | fatalbit);
}

void fstreambase::verify(int ok) { ok ? clear() : setstate(failbit); }

void fstreambase::open(const char* name, int mode, int permissions) {
  verify(file_buffer_.open(name, mode, permissions) != nullptr);
}
void fstreambase::attach(int handle) { verify(file_buffer_.attach(handle) != nullptr); }
void fstreambase::close() { verify(file_buffer_.close() != nullptr); }
void fstreambase::setbuf(char* area, int size) { verify(file_buffer_.setbuf(area, size) != nullptr); }
int fstreambase::detach() { return file_buffer_.detach(); }

ifstream::ifstream() = default;
ifstream::ifstream(const char* name, int mode, int permissions) : fstreambase(name, mode | in, permissions) {}
ifstream::ifstream(int handle) : fstreambase(handle) {}
ifstream::ifstream(int handle, char* area, int size) : fstreambase(handle, area, size) {}
ifstream::~ifstream() = default;
void ifstream::open(const char* name, int mode, int permissions) {
  fstreambase::open(name, mode | in, permissions);
}

ofstream::ofstream() = default;
ofstream::ofstream(const char* name, int mode, int permissions)
    : fstreambase(name, mode | out, permissions) {}
ofstream::ofstream(int handle) : fstreambase(handle) {}
ofstream::ofstream(int handle, char* area, int size) : fstreambase(handle, area, size) {}
ofstream::~ofstream() = default;
void ofstream::open(const char* name, int mode, int permissions) {
  fstreambase::open(name, mode | out, permissions);
}

fstream::fstream() = default;
fstream::fstream(const char* name, int mode, int permissions) : fstreambase(name, mode, permissions) {}
fstream::fstream(int handle) : fstreambase(handle) {}
fstream::fstream(int handle, char* area, int size) : fstreambase(handle, area, size) {}
fstream::~fstream() = default;
void fstream::open(const char* name, int mode, int permissions) {
  fstreambase::open(name, mode, permissions);
}
