/* -*- C++ -*- The classic streams: their common base, buffers, input, output and the standard streams. */
#ifndef _QEL_IOSTREAM_H
#define _QEL_IOSTREAM_H

#include <qel/base.h>
#include <stddef.h>

#ifndef EOF
/* Moves characters between a program and a device through two layers. A stream, built on ios,
   holds state, format and a pointer to a streambuf, and the streambuf holds the memory window and
   the virtual calls that refill or drain it. Input and output first test in_special or
   out_special. When these are 0 the inline paths copy straight from or to the window, otherwise
   the out-of-line functions take over. Errors gather in the state word and stay until clear(). */
#define EOF (-1)
#endif

/* Both are long, so with the 32-bit long of limits.h a position ends at 2147483647. */
typedef long streampos;
typedef long streamoff;

/* Private to the library. */
struct _Extractor;
struct _Inserter;

#pragma GCC visibility push(default)

/* Declared early because ios holds pointers to both classes before either is defined. */
class streambuf;
class ostream;

/* The forms for signed and unsigned characters are templates, which a literal 0 cannot call, so that it takes
 * the char* form. The library itself keeps them as plain functions, which earlier programs call. With these a
 * template stands for those types alone; __qel_same keeps a parameter out of the deduction. */
template <class _Byte, class _Result = int>
struct __qel_if_unsigned_char {};
template <class _Result>
struct __qel_if_unsigned_char<unsigned char, _Result> {
  /* The primary template has no such member, so for other types substitution fails and the
     function drops out of overload resolution instead of raising an error. */
  typedef _Result __type;
};
template <class _Byte>
struct __qel_if_byte : __qel_if_unsigned_char<_Byte> {};
template <>
struct __qel_if_byte<signed char> {
  typedef int __type;
};
template <class _Type>
struct __qel_same {
  /* A nested type is never deduced from, so the argument converts to a type that was fixed
     elsewhere. */
  typedef _Type __type;
};

/* The state and the format of a stream. */
class ios {
 public:
  /* fatalbit stands for "no buffer"; clear() keeps it. */
  enum io_state { goodbit = 0, eofbit = 1, failbit = 2, badbit = 4, fatalbit = 0x80 };
  enum open_mode {
    in = 0x01,
    out = 0x02,
    ate = 0x04,
    app = 0x08,
    trunc = 0x10,
    mustexist = 0x20,
    exclusive = 0x40,
    binary = 0x80,
    /* An alias with the same value 0x20, so the two spellings cannot be told apart at run time. */
    nocreate = mustexist,
    noreplace = exclusive
  };
  enum seek_dir { beg, cur, end };
  enum {
    skipws = 0x0001,
    left = 0x0002,
    right = 0x0004,
    internal = 0x0008,
    dec = 0x0010,
    oct = 0x0020,
    hex = 0x0040,
    showbase = 0x0080,
    showpoint = 0x0100,
    uppercase = 0x0200,
    showpos = 0x0400,
    scientific = 0x0800,
    fixed = 0x1000,
    unitbuf = 0x2000,
    stdioflag = 0x4000,
    stdio = stdioflag
  };
  /* Masks that cover a whole group of exclusive flags, here 0x0002 | 0x0004 | 0x0008 = 0x000E.
     Pass one as the second argument of setf, so that the old choice is cleared before the new one
     is set. */
  static const long adjustfield = left | right | internal;
  static const long basefield = dec | oct | hex;
  static const long floatfield = scientific | fixed;

  ios(); /* unusable until init() */
  ios(streambuf* __buffer);
  ios(ios&);                    /* aborts */
  ios& operator=(ios& __other); /* takes the buffer alone */
  virtual ~ios();

  int rdstate() const { return state; }
  /* Not the opposite of fail(): with eofbit alone both good() and fail() give 0. */
  int good() const { return state == 0; }
  int eof() const { return state & eofbit; }
  /* The mask is 2 | 4 | 0x80 = 0x86. End of file by itself is not a failure, since the last item
     may have been read correctly. */
  int fail() const { return state & (failbit | badbit | fatalbit); }
  int bad() const { return state & (badbit | fatalbit); }
  /* Lets a stream stand as a condition. The pointer serves only as a truth value, and is still
     non-null when just eofbit is set. */
  operator void*() const { return fail() ? 0 : const_cast<ios*>(this); }
  int operator!() const { return fail() != 0; }
  /* Replaces the state rather than adding to it. With no buffer, clear(failbit) gives 0x82,
     because fatalbit survives. */
  void clear(int __bits = 0) {
    state = (__bits & _StateBits) | (state & fatalbit);
    /* The state is mirrored in the low byte of both words, so that one test on the fast path
       covers errors too. The bits above 0xFF, _Skipping and _Tied, pass through unchanged. */
    in_special = (in_special & ~_StateBits) | state;
    out_special = (out_special & ~_StateBits) | state;
  }

  /* Each setter gives the previous value. */
  long flags() const { return format_flags; }
  long flags(long __flags);
  long setf(long __bits);
  long setf(long __bits, long __field);
  long unsetf(long __bits);
  int skip(int __on);
  char fill() const { return fill_char; }
  char fill(char __c);
  int precision() const { return float_precision; }
  int precision(int __digits);
  int width() const { return field_width; }
  int width(int __width) {
    int __previous = field_width;
    field_width = static_cast<short>(__width);
    return __previous;
  }
  ostream* tie() const { return tie_stream; }
  ostream* tie(ostream* __stream);
  streambuf* rdbuf() const { return buffer; }

  /* Flags and words for a program's own manipulators. */
  static long bitalloc();
  static int xalloc();
  /* A slot is a union of a number and a pointer, so a slot must be used as one or the other:
     writing one form overwrites the other. */
  long& iword(int __index);
  void*& pword(int __index);
  int uresize(int __last_index); /* 1 for failure */

  static void sync_with_stdio();

 protected:
  /* The bits of in_special and out_special. While these words are 0 an operation needs no preparation. */
  enum { _StateBits = 0xFF, _Skipping = 0x200, _Tied = 0x400 };
  union _UserWord {
    long __number;
    void* __pointer;
  };

  void init(streambuf* __buffer);
  /* Only adds bits; removing them takes clear(). The copy in in_special makes the next input leave
     its fast path. */
  void setstate(int __bits) {
    state |= __bits;
    in_special |= __bits;
  }

  static int nextword;
  static long nextbit;
  static void (*stdioflush)();

  int user_count;
  _UserWord* user_words;
  streambuf* buffer;
  int state;
  /* Holds the state in its low byte, with _Skipping and _Tied above it. Any change to state must
     be repeated here, or the inline input functions would go on as if nothing had happened. */
  int in_special;
  int out_special;
  int in_suffix_special;
  int out_suffix_special;
  int owns_buffer;
  ostream* tie_stream;
  long format_flags;
  short float_precision;
  char fill_char;
  short field_width;
  int saved_state; /* always 0: no stream is constructed twice */

 private:
  _UserWord& __user_word(int __index);
};

/* A reserve area with two windows on it: characters waiting to be read, and ones waiting to be written.
 * underflow() must leave the character that it gives in the get area, even when unbuffered. */
class streambuf {
 public:
  streambuf();
  streambuf(char* __area, int __size);
  streambuf(char* __area, int __size, int __count);

  virtual int doallocate();
  virtual int overflow(int __c = EOF);
  virtual int underflow();
  virtual int pbackfail(int __c);
  /* Reached through istream::sync(), which gives EOF itself when the stream has no buffer. */
  virtual int sync();
  virtual streampos seekoff(streamoff __offset, ios::seek_dir __origin, int __mode = ios::in | ios::out);
  virtual streampos seekpos(streampos __position, int __mode = ios::in | ios::out);
  virtual int xsputn(const char* __text, int __n);
  virtual int xsgetn(char* __text, int __n);
  virtual streambuf* setbuf(char* __area, int __size);
  virtual ~streambuf();

#ifdef _QEL_LIBRARY
  streambuf* setbuf(unsigned char* __area, int __size);
#else
  /* Takes part for unsigned char alone. The cast makes the inner call choose the virtual char*
     form, so a derived class's override still runs. */
  template <class _Byte>
  typename __qel_if_unsigned_char<_Byte, streambuf*>::__type setbuf(_Byte* __area, int __size) {
    return setbuf(reinterpret_cast<char*>(__area), __size);
  }
#endif
  /* The first |count| bytes are input. Output follows them, or for a negative count overlays them. */
  streambuf* setbuf(char* __area, int __size, int __count);

  /* Counts only what is already in the get area. A result of 0 therefore means that a refill is
     needed, not that the input has ended. */
  int in_avail() const { return gptr_ < egptr_ ? egptr_ - gptr_ : 0; }
  /* Looks without stepping. Characters come back as 0 to 255, so a byte 0xFF gives 255 and cannot
     be mistaken for EOF, which is -1. */
  int sgetc() { return gptr_ < egptr_ ? __byte(*gptr_) : underflow(); }
  /* The value of underflow() is only compared with EOF; the character itself is then read through
     gptr_. This is why underflow() must leave it in the get area. */
  int sbumpc() { return gptr_ >= egptr_ && underflow() == EOF ? EOF : __byte(*gptr_++); }
  /* Steps first, then looks: with A and B waiting it skips A and gives B. A null gptr_ is not
     stepped. On the last character the step has already been taken when x_snextc() is called, so
     that function must allow for it. */
  int snextc() { return gptr_ && ++gptr_ < egptr_ ? __byte(*gptr_) : x_snextc(); }
  int x_snextc(); /* the rest of snextc, once its step has left the get area */
  void stossc() { sbumpc(); }
  int sgetn(char* __text, int __n) {
    /* All or nothing: with 10 characters waiting, a request for 4 is copied here, while one for 11
       goes whole to xsgetn() with nothing consumed yet. Counts of 0 or less go there too, which
       keeps them away from the copy. */
    if (__n <= 0 || __n > egptr_ - gptr_) return xsgetn(__text, __n);
    __builtin_memcpy(__text, gptr_, __n);
    gptr_ += __n;
    return __n;
  }
  int sputbackc(char __c) {
    /* There is no room to step back at the start of the get area, nor when the pointers are null,
       so the virtual function decides. */
    if (eback_ >= gptr_) return pbackfail(__byte(__c));
    if (*--gptr_ != __c) *gptr_ = __c; /* the area may be read-only */
    return __byte(__c);
  }

  /* Output stored in the put area but not yet passed on; 0 while there is no put area. */
  int out_waiting() const { return pptr_ ? pptr_ - pbase_ : 0; }
  /* A full or absent put area sends the character to overflow(). Pass it as 0 to 255: a negative
     char of -1 would arrive there as EOF. */
  int sputc(int __c) { return pptr_ < epptr_ ? __byte(*pptr_++ = static_cast<char>(__c)) : overflow(__c); }
  int sputn(const char* __text, int __n) {
    /* Gives the count back as it came, so a negative count yields a negative result. */
    if (__n <= 0) return __n;
    /* Text that does not fit goes whole to xsputn(); no part of it has been stored by then. */
    if (__n > epptr_ - pptr_) return xsputn(__text, __n);
    __builtin_memcpy(pptr_, __text, __n);
    pptr_ += __n;
    return __n;
  }

  /* Prints the pointers on handle 1. */
  void dbp();

 protected:
  char* base() const { return base_; }
  /* Computed from the length, so it follows base_ and needs no field of its own. */
  char* ebuf() const { return base_ + buflen_; }
  int blen() const { return buflen_; }
  char* pbase() const { return pbase_; }
  char* pptr() const { return pptr_; }
  char* epptr() const { return epptr_; }
  char* eback() const { return eback_; }
  char* gptr() const { return gptr_; }
  char* egptr() const { return egptr_; }
  int unbuffered() const { return unbuffered_; }
  void unbuffered(int __on) { unbuffered_ = __on != 0; }

  /* Gives 0 without calling doallocate() when an area exists or the buffer is unbuffered, so it
     may be called repeatedly. */
  int allocate() { return base_ || unbuffered_ ? 0 : doallocate(); }
  /* Frees the old area if it was owned, so an area handed over with __own set must come from new
     char[]. The get and put pointers are not touched and may still point into the old area; reset
     them with setg() and setp() before further use. */
  void setb(char* __start, char* __end, int __own = 0) {
    if (owned_) delete[] base_;
    base_ = __start;
    /* An end at or before the start, including two null pointers, gives length 0 rather than a
       negative one. */
    buflen_ = __end > __start ? __end - __start : 0;
    owned_ = __own != 0;
  }
  /* Puts pptr_ back to the start, so output still waiting must be written out first or it is
     forgotten. */
  void setp(char* __start, char* __end) {
    pbase_ = pptr_ = __start;
    epptr_ = __end;
  }
  /* Expects start <= next <= end. The part from start to next is what sputbackc() can step back
     over. */
  void setg(char* __start, char* __next, char* __end) {
    eback_ = __start;
    gptr_ = __next;
    egptr_ = __end;
  }
  /* No bounds are checked here or in gbump(); the caller must stay within the area. */
  void pbump(int __n) { pptr_ += __n; }
  void gbump(int __n) { gptr_ += __n; }

 private:
  /* Private, so that a buffer cannot be copied: two objects with the same owned area would both
     delete it. */
  streambuf(const streambuf&);
  streambuf& operator=(const streambuf&);

  /* Goes through unsigned char because plain char may be signed, and a sign-extended 0xFF would
     equal EOF. */
  static int __byte(char __c) { return static_cast<unsigned char>(__c); }

  /* Nonzero when setb() must delete base_ before replacing it. */
  short owned_;
  short unbuffered_;
  char* base_;
  char* pbase_;
  char* pptr_;
  char* epptr_;
  char* gptr_;
  char* egptr_;
  char* eback_;
  int buflen_;
};

/* The base is virtual so that an iostream has one ios, and thus one state and buffer, for both
   directions. The most derived class constructs that base, so a constructor here cannot count on
   its own choice of ios constructor taking effect. */
class istream : virtual public ios {
 public:
  istream();
  istream(streambuf* __buffer);
  /* Older forms. */
  istream(streambuf* __buffer, int __skip, ostream* __tie = 0);
  istream(int __handle, int __skip = 1, ostream* __tie = 0);
  istream(int __size, char* __text, int __skip = 1);
  virtual ~istream();

  /* Precedes every input. `need` is 0 for formatted input, else the number of characters wanted. */
  int ipfx(int __need = 0) { return (__need ? in_special & ~_Skipping : in_special) ? do_ipfx(__need) : 1; }
  /* Reached from ipfx() only when there is something to prepare. With in_special at 0x200,
     _Skipping alone, ipfx(0) comes here but ipfx(1) gives 1 at once, since unformatted input does
     not skip white space. */
  int do_ipfx(int __need);
  void isfx() {}
  void eatwhite();

  istream& operator>>(char& __c) {
    /* The order matters: without a buffer, fatalbit makes in_special nonzero, so the null pointer
       is never followed. Once past this line a character is waiting, and sbumpc() cannot need a
       refill. */
    if (in_special || !buffer->in_avail()) return rs_complicated(__c);
    __c = static_cast<char>(buffer->sbumpc());
    return *this;
  }
  istream& operator>>(signed char& __c) { return *this >> reinterpret_cast<char&>(__c); }
  istream& operator>>(unsigned char& __c) { return *this >> reinterpret_cast<char&>(__c); }
  istream& operator>>(char* __word);
  istream& operator>>(signed char* __word);
  istream& operator>>(unsigned char* __word);
  istream& operator>>(wchar_t& __c);
  istream& operator>>(wchar_t* __word);
  istream& operator>>(short& __value);
  istream& operator>>(int& __value);
  istream& operator>>(long& __value);
  istream& operator>>(__qel_llong& __value);
  istream& operator>>(unsigned short& __value);
  istream& operator>>(unsigned& __value);
  istream& operator>>(unsigned long& __value);
  istream& operator>>(__qel_ullong& __value);
  istream& operator>>(float& __value);
  istream& operator>>(double& __value);
  istream& operator>>(long double& __value);
  istream& operator>>(streambuf* __target);
  istream& operator>>(ios& (*__manipulator)(ios&));
  istream& operator>>(istream& (*__manipulator)(istream&)) { return __manipulator(*this); }

  int get() {
    char __c = 0;
    /* Cleared first, so that the count tested on the next line belongs to this call. That count,
       not the character, tells success from end of input. */
    last_count = 0;
    return get(__c).gcount() ? static_cast<unsigned char>(__c) : EOF;
  }
  istream& get(char& __c) {
    /* Unlike operator>>, this ignores _Skipping, so white space is delivered as data. */
    if (in_special & ~_Skipping || !buffer->in_avail()) return get_complicated(__c);
    last_count = 1;
    __c = static_cast<char>(buffer->sbumpc());
    return *this;
  }
  istream& get(signed char& __c) { return get(reinterpret_cast<char&>(__c)); }
  istream& get(unsigned char& __c) { return get(reinterpret_cast<char&>(__c)); }
  istream& get(wchar_t& __c);
  istream& get(char* __line, int __size, char __delimiter = '\n');
  istream& get(signed char* __line, int __size, char __delimiter = '\n');
  istream& get(unsigned char* __line, int __size, char __delimiter = '\n');
  istream& get(streambuf& __target, char __delimiter = '\n');
  istream& getline(char* __line, int __size, char __delimiter = '\n');
  istream& getline(signed char* __line, int __size, char __delimiter = '\n');
  istream& getline(unsigned char* __line, int __size, char __delimiter = '\n');
  istream& read(char* __data, int __n);
  istream& read(signed char* __data, int __n) { return read(reinterpret_cast<char*>(__data), __n); }
  istream& read(unsigned char* __data, int __n) { return read(reinterpret_cast<char*>(__data), __n); }
  istream& ignore(int __n = 1, int __delimiter = EOF);
  istream& putback(char __c);
  /* Leaves the character in the buffer. Reaching the end sets eofbit alone, so fail() stays 0. */
  int peek() {
    if (!ipfx(1)) return EOF;
    int __c = buffer->sgetc();
    if (__c == EOF) setstate(eofbit);
    return __c;
  }
  int gcount() const { return last_count; }

  istream& seekg(streampos __position);
  istream& seekg(streamoff __offset, seek_dir __origin);
  streampos tellg();
  int sync() { return buffer ? buffer->sync() : EOF; }

 protected:
  istream& get_complicated(char& __c);
  istream& get_complicated(signed char& __c);
  istream& get_complicated(unsigned char& __c);
  istream& rs_complicated(char& __c);
  istream& rs_complicated(signed char& __c);
  istream& rs_complicated(unsigned char& __c);
  void xget(char* __c);
  int nan_special_in(streambuf* __source);
  int inf_special_in(streambuf* __source);

 private:
  friend struct _Extractor;

  int last_count;
};

class ostream : virtual public ios {
 public:
  ostream();
  ostream(streambuf* __buffer);
  /* Older forms. */
  ostream(int __handle);
  ostream(int __size, char* __area);
  virtual ~ostream();

  /* These precede and follow every output. */
  int opfx() { return out_special ? do_opfx() : 1; }
  /* Must be paired with opfx(): code that inserts by hand calls that first and this last. */
  void osfx() {
    if (out_suffix_special) do_osfx();
  }
  int do_opfx();
  void do_osfx();

  /* A character is never padded, and leaves the width for what follows. */
  ostream& operator<<(char __c) {
    /* Either word sends the character the long way, because work may be due before it or after it. */
    return out_special || out_suffix_special ? ls_complicated(__c) : __store(__c);
  }
  ostream& operator<<(signed char __c) { return *this << static_cast<char>(__c); }
  ostream& operator<<(unsigned char __c) { return *this << static_cast<char>(__c); }
  ostream& operator<<(const char* __text);
  ostream& operator<<(const signed char* __text);
  ostream& operator<<(const unsigned char* __text);
  ostream& operator<<(wchar_t __c);
  ostream& operator<<(const wchar_t* __text);
  ostream& operator<<(int __value);
  ostream& operator<<(long __value);
  ostream& operator<<(__qel_llong __value);
  ostream& operator<<(unsigned __value);
  ostream& operator<<(unsigned long __value);
  ostream& operator<<(__qel_ullong __value);
  ostream& operator<<(float __value);
  ostream& operator<<(double __value);
  ostream& operator<<(long double __value);
  ostream& operator<<(const void* __address);
  ostream& operator<<(streambuf* __source);
  ostream& operator<<(ios& (*__manipulator)(ios&));
  ostream& operator<<(ostream& (*__manipulator)(ostream&)) { return __manipulator(*this); }

  ostream& put(char __c) { return out_special || out_suffix_special ? complicated_put(__c) : __store(__c); }
  ostream& write(const char* __data, int __n);
  ostream& write(const signed char* __data, int __n) {
    return write(reinterpret_cast<const char*>(__data), __n);
  }
  ostream& write(const unsigned char* __data, int __n) {
    return write(reinterpret_cast<const char*>(__data), __n);
  }
  ostream& flush();

  ostream& seekp(streampos __position);
  ostream& seekp(streamoff __offset, seek_dir __origin);
  streampos tellp();

 protected:
  ostream& complicated_put(char __c);
  ostream& ls_complicated(char __c);
  ostream& ls_complicated(signed char __c);
  ostream& ls_complicated(unsigned char __c);
  int wchar_out(int __width, char* __bytes, int __length);

 private:
  friend struct _Inserter;

  /* Assumes that the caller found both special words 0. The cast keeps a char of value -1 from
     reaching sputc() as EOF. */
  ostream& __store(char __c) {
    if (buffer->sputc(static_cast<unsigned char>(__c)) == EOF) setstate(eofbit | failbit);
    return *this;
  }
};

/* Input and output share the single ios, so a failed read also makes fail() true for writing. */
class iostream : public istream, public ostream {
 public:
  iostream();
  iostream(streambuf* __buffer);
  virtual ~iostream();
};

/* Assigning to one of these gives it the other's buffer, a good state and the default format. */
class istream_withassign : public istream {
 public:
  istream_withassign();
  virtual ~istream_withassign();
  istream_withassign& operator=(streambuf* __buffer);
  istream_withassign& operator=(istream& __other);
  /* Passes on only the buffer, which both streams then share; the other's state and format are not
     copied. */
  istream_withassign& operator=(istream_withassign& __other) { return *this = __other.rdbuf(); }
};

class ostream_withassign : public ostream {
 public:
  ostream_withassign();
  virtual ~ostream_withassign();
  ostream_withassign& operator=(streambuf* __buffer);
  ostream_withassign& operator=(ostream& __other);
  ostream_withassign& operator=(ostream_withassign& __other) { return *this = __other.rdbuf(); }
};

class iostream_withassign : public iostream {
 public:
  iostream_withassign();
  virtual ~iostream_withassign();
  iostream_withassign& operator=(streambuf* __buffer);
  iostream_withassign& operator=(ios& __other);
  iostream_withassign& operator=(iostream_withassign& __other) { return *this = __other.rdbuf(); }
};

ios& dec(ios& __stream);
ios& oct(ios& __stream);
ios& hex(ios& __stream);
istream& ws(istream& __stream);
ostream& endl(ostream& __stream);
ostream& ends(ostream& __stream);
ostream& flush(ostream& __stream);

/* Writes a number's field and uses up the width. Gives 0 or badbit. */
int ostream_put_padded(ostream& __stream, const char* __prefix, int __prefix_length, const char* __digits,
                       int __digits_length);

/* The standard streams exist while an object of this class does. The library holds one from load to unload.
 */
class Iostream_init {
 public:
  Iostream_init();
  ~Iostream_init();

 private:
  friend class ios;

  /* Static, so the count belongs to the class and not to one object. */
  static int initcount;
  static int stdstatus;
};

extern istream_withassign cin;
extern ostream_withassign cout, cerr, clog;

#pragma GCC visibility pop

#endif
