/* -*- C++ -*- Classic streams on files. */
#ifndef _QEL_FSTREAM_H
#define _QEL_FSTREAM_H

#include <iostream.h>

#pragma GCC visibility push(default)

/* A buffer over a handle. It serves one direction at a time; the other area's pointers are null. */
class filebuf : public streambuf {
 public:
  static const int openprot = 0x180; /* S_IREAD | S_IWRITE */

  filebuf();
  filebuf(int __handle);
  filebuf(int __handle, char* __area, int __size);
  virtual ~filebuf();

  filebuf* open(const char* __name, int __mode, int __permissions = openprot);
  filebuf* attach(int __handle);
  int detach();
  /* Null when the last output could not be written; the file is closed all the same. */
  filebuf* close();
  int is_open() const { return is_open_; }
  int fd() const { return handle; }
  int last_op(); /* ios::in, ios::out or 0 */

  virtual int overflow(int __c = EOF);
  virtual int underflow();
  virtual int sync();
  virtual streampos seekoff(streamoff __offset, ios::seek_dir __origin, int __mode = ios::in | ios::out);
  virtual streambuf* setbuf(char* __area, int __size);

 protected:
  int handle;
  int open_mode;
  char is_open_;
  long cached_pos; /* the handle's position, or -1 */
  char* read_start;
  char single_char;
  char cr_written; /* a failed write ended between the two bytes of a line end */

 private:
  void __adopt(int __handle, int __mode);
  void __drop_areas();
  void __count_transfer(int __count);
  bool __write_waiting();
};

class fstreambase : virtual public ios {
 public:
  fstreambase();
  fstreambase(const char* __name, int __mode, int __permissions = filebuf::openprot);
  fstreambase(int __handle);
  fstreambase(int __handle, char* __area, int __size);
  virtual ~fstreambase();

  /* These four clear the state when they succeed, and set failbit when they do not. */
  void open(const char* __name, int __mode, int __permissions = filebuf::openprot);
  void attach(int __handle);
  void close();
  void setbuf(char* __area, int __size);
  int detach();
  int is_open() const { return file_buffer_.is_open(); }
  filebuf* rdbuf() { return &file_buffer_; }

 protected:
  void verify(int __ok);

 private:
  filebuf file_buffer_;
};

class ifstream : public fstreambase, public istream {
 public:
  ifstream();
  ifstream(const char* __name, int __mode = in, int __permissions = filebuf::openprot);
  ifstream(int __handle);
  ifstream(int __handle, char* __area, int __size);
  virtual ~ifstream();

  void open(const char* __name, int __mode = in, int __permissions = filebuf::openprot);
};

class ofstream : public fstreambase, public ostream {
 public:
  ofstream();
  ofstream(const char* __name, int __mode = out, int __permissions = filebuf::openprot);
  ofstream(int __handle);
  ofstream(int __handle, char* __area, int __size);
  virtual ~ofstream();

  void open(const char* __name, int __mode = out, int __permissions = filebuf::openprot);
};

class fstream : public fstreambase, public iostream {
 public:
  fstream();
  fstream(const char* __name, int __mode = in | out, int __permissions = filebuf::openprot);
  fstream(int __handle);
  fstream(int __handle, char* __area, int __size);
  virtual ~fstream();

  void open(const char* __name, int __mode = in | out, int __permissions = filebuf::openprot);
};

int _is_fd_open(int __handle);

#pragma GCC visibility pop

#endif
