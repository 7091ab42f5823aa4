/* -*- C++ -*- Classic streams on the streams of the C library. */
#ifndef _QEL_STDIOSTREAM_H
#define _QEL_STDIOSTREAM_H

#include <iostream.h>
#include <stdio.h>

#pragma GCC visibility push(default)

/* Holds back no output, and no more than one character of input. */
class stdiobuf : public streambuf {
 public:
  stdiobuf(FILE* __file);
  virtual ~stdiobuf();

  FILE* stdiofile() const { return file; }

  virtual int overflow(int __c = EOF);
  virtual int underflow();
  virtual int pbackfail(int __c);
  virtual int sync();
  virtual streampos seekoff(streamoff __offset, ios::seek_dir __origin, int __mode = ios::in | ios::out);

 private:
  void __return_input();

  FILE* file;
  int last_access; /* ios::in or ios::out */
  char single_char;
};

class stdiostream : public ios {
 public:
  stdiostream(FILE* __file);
  virtual ~stdiostream();

  stdiobuf* rdbuf();

 private:
  stdiobuf stdio_buffer_;
};

#pragma GCC visibility pop

#endif
