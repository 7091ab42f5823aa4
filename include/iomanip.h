/* -*- C++ -*- Manipulators that take an argument. */
#ifndef _QEL_IOMANIP_H
#define _QEL_IOMANIP_H

#include <iostream.h>

#pragma GCC visibility push(default)

/* Inserting or extracting one calls apply(stream, argument). */
template <class _Stream, class _Argument>
struct _Manipulator {
  _Manipulator(_Stream& (*__apply)(_Stream&, _Argument), _Argument __argument)
      : apply(__apply), argument(__argument) {}

  _Stream& (*apply)(_Stream&, _Argument);
  _Argument argument;
};

/* An object that is called like setw. */
template <class _Stream, class _Argument>
struct _Applicator {
  _Applicator(_Stream& (*__apply)(_Stream&, _Argument)) : apply(__apply) {}
  _Manipulator<_Stream, _Argument> operator()(_Argument __argument) const {
    return _Manipulator<_Stream, _Argument>(apply, __argument);
  }

  _Stream& (*apply)(_Stream&, _Argument);
};

template <class _Stream, class _Argument>
inline istream& operator>>(istream& __stream, const _Manipulator<_Stream, _Argument>& __manipulator) {
  __manipulator.apply(__stream, __manipulator.argument);
  return __stream;
}

template <class _Stream, class _Argument>
inline ostream& operator<<(ostream& __stream, const _Manipulator<_Stream, _Argument>& __manipulator) {
  __manipulator.apply(__stream, __manipulator.argument);
  return __stream;
}

template <class _Argument>
inline iostream& operator>>(iostream& __stream, const _Manipulator<iostream, _Argument>& __manipulator) {
  return __manipulator.apply(__stream, __manipulator.argument);
}

template <class _Argument>
inline iostream& operator<<(iostream& __stream, const _Manipulator<iostream, _Argument>& __manipulator) {
  return __manipulator.apply(__stream, __manipulator.argument);
}

/* The types for a program's own manipulators, on ios, istream, ostream and iostream. */
#define SMANIP(type) _Manipulator<ios, type >
#define IMANIP(type) _Manipulator<istream, type >
#define OMANIP(type) _Manipulator<ostream, type >
#define IOMANIP(type) _Manipulator<iostream, type >
#define SAPP(type) _Applicator<ios, type >
#define IAPP(type) _Applicator<istream, type >
#define OAPP(type) _Applicator<ostream, type >
#define IOAPP(type) _Applicator<iostream, type >
/* They need no declaring, but older programs do it. */
#define IOMANIPdeclare(type)

SMANIP(int) setw(int __width);
SMANIP(int) setfill(int __c);
SMANIP(int) setprecision(int __digits);
SMANIP(int) setbase(int __base);
SMANIP(long) setiosflags(long __bits);
SMANIP(long) resetiosflags(long __bits);

#pragma GCC visibility pop

#endif
