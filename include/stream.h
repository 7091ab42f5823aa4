/* -*- C++ -*- The classic streams, with the older ways of formatting. */
#ifndef _QEL_STREAM_H
#define _QEL_STREAM_H

#include <fstream.h>
#include <iomanip.h>
#include <stdiostream.h>

#pragma GCC visibility push(default)

/* The results share a ring of 1024 bytes. A width counts when it is from 1 to 256. */
const char* form(const char* __format, ...); /* aborts when the text does not fit */
const char* dec(long __value, int __width = 0);
const char* oct(long __value, int __width = 0);
const char* hex(long __value, int __width = 0);
const char* chr(int __c, int __width = 0);
const char* str(const char* __text, int __width = 0);

/* Other names of ws. */
istream& eatwhite(istream& __stream);
istream& WS(istream& __stream);

#pragma GCC visibility pop

#endif
