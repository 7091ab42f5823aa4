/* -*- C++ -*- Classic streams on arrays of characters. */
#ifndef _QEL_STRSTREAM_H
#define _QEL_STRSTREAM_H

#include <iostream.h>

#pragma GCC visibility push(default)

/* Where output to an array starts under an open mode. */
char* __strstream_put_start(char* __area, int __size, int __mode);

/* The array is either the buffer's own, which grows and is released with the buffer unless frozen,
   or the caller's, which keeps its size. The field next_size tells them apart: it is 0 for the
   caller's. */
class strstreambuf : public streambuf {
 public:
  /* A buffer that grows. */
  strstreambuf();
  strstreambuf(int __first_size);
  strstreambuf(void* (*__allocate)(long), void (*__release)(void*));
  /* The caller's array. Size 0 means its string's length, and a negative size no limit. What lies before
   * `put_start` is input; without one, all is. */
  strstreambuf(char* __area, int __size, char* __put_start = 0);
#ifdef _QEL_LIBRARY
  strstreambuf(signed char* __area, int __size, signed char* __put_start = 0);
  strstreambuf(unsigned char* __area, int __size, unsigned char* __put_start = 0);
#else
  /* Deduction looks at the area alone, because the type of __put_start is a member type that
     depends on _Byte; a plain 0 there does no harm. The last parameter only takes the template out
     of the overload set where __qel_if_byte has no __type. */
  template <class _Byte>
  strstreambuf(_Byte* __area, int __size, typename __qel_same<_Byte>::__type* __put_start = 0,
               typename __qel_if_byte<_Byte>::__type* = 0)
      : allocfn(), freefn(), unlimited(), frozen(), next_size() {
    init(reinterpret_cast<char*>(__area), __size, reinterpret_cast<char*>(__put_start));
  }
#endif
  virtual ~strstreambuf();

  /* Freezes the buffer, which is then the caller's to release. */
  char* str();
  void freeze(int __frozen = 1);
  int pcount();

  virtual int doallocate();
  virtual int overflow(int __c = EOF);
  virtual int underflow();
  virtual streampos seekoff(streamoff __offset, ios::seek_dir __origin, int __mode = ios::in | ios::out);
  /* With a null area, sets the size of the next allocation. */
  virtual streambuf* setbuf(char* __area, int __size);

 protected:
  /* Programs call this from the template constructor above, so its name and signature bind
     compiled programs to the library. */
  void init(char* __area, int __size, char* __put_start);

 private:
  friend class ostrstream;

  char* __obtain(unsigned __size);
  void __release_area();
  bool __make_room();
  void __expose_output();

  /* The template constructor writes these fields from code compiled into programs, so their order
     and types are part of the binary interface. */
  void* (*allocfn)(long);
  void (*freefn)(void*);
  int unlimited;
  int frozen;
  int next_size; /* 0 marks the caller's array */
};

/* The streams below name this base before istream, ostream or iostream, so the buffer is built
   before those and destroyed after them. */
class strstreambase : virtual public ios {
 public:
  strstreambase();
  strstreambase(char* __area, int __size, char* __put_start);
  virtual ~strstreambase();

  /* Hides the rdbuf of ios, so that callers get the derived type and reach freeze and pcount
     without a cast. */
  strstreambuf* rdbuf();

 private:
  strstreambuf array_buffer_;
};

class istrstream : public strstreambase, public istream {
 public:
  istrstream(char* __text);
  istrstream(signed char* __text);
  istrstream(unsigned char* __text);
  istrstream(const char* __text);
  istrstream(const signed char* __text);
  istrstream(const unsigned char* __text);
  istrstream(char* __text, int __size);
  istrstream(signed char* __text, int __size);
  istrstream(unsigned char* __text, int __size);
  istrstream(const char* __text, int __size);
  istrstream(const signed char* __text, int __size);
  istrstream(const unsigned char* __text, int __size);
  virtual ~istrstream();
};

class ostrstream : public strstreambase, public ostream {
 public:
  ostrstream();
  ostrstream(char* __area, int __size, int __mode = out);
#ifdef _QEL_LIBRARY
  ostrstream(signed char* __area, int __size, int __mode = out);
  ostrstream(unsigned char* __area, int __size, int __mode = out);
#else
  /* The mode gets out added, so app alone arrives as app | out. The template in strstream passes
     its mode unchanged. */
  template <class _Byte>
  ostrstream(_Byte* __area, int __size, int __mode = out, typename __qel_if_byte<_Byte>::__type* = 0)
      : strstreambase(reinterpret_cast<char*>(__area), __size,
                      __strstream_put_start(reinterpret_cast<char*>(__area), __size, __mode | out)) {}
#endif
  virtual ~ostrstream();

  /* The text has no closing null unless the program wrote one, with ends for instance. After this
     call, freeze(0) gives a grown array back to the buffer to release. */
  char* str();
  int pcount();
  void freeze(int __frozen = 1) { rdbuf()->freeze(__frozen); }
};

class strstream : public strstreambase, public iostream {
 public:
  strstream();
  strstream(char* __area, int __size, int __mode = in | out);
#ifdef _QEL_LIBRARY
  strstream(signed char* __area, int __size, int __mode = in | out);
  strstream(unsigned char* __area, int __size, int __mode = in | out);
#else
  template <class _Byte>
  strstream(_Byte* __area, int __size, int __mode = in | out, typename __qel_if_byte<_Byte>::__type* = 0)
      : strstreambase(reinterpret_cast<char*>(__area), __size,
                      __strstream_put_start(reinterpret_cast<char*>(__area), __size, __mode)) {}
#endif
  virtual ~strstream();

  char* str();
  int pcount() { return rdbuf()->pcount(); }
  void freeze(int __frozen = 1) { rdbuf()->freeze(__frozen); }
};

#pragma GCC visibility pop

#endif
