// The manipulators, plain and with an argument.
#include <stream.h>

#include "stream/extractor.h"

namespace {

// Calls one of the setters of ios.
template <class Result, class Parameter, Result (ios::*kSetter)(Parameter), class Argument>
ios& apply_setter(ios& stream, Argument argument) {
  (stream.*kSetter)(argument);
  return stream;
}

ios& apply_base(ios& stream, int base) {
  stream.setf(base == 8 ? ios::oct : base == 10 ? ios::dec : base == 16 ? ios::hex : 0, ios::basefield);
  return stream;
}

}  // namespace

istream& istream::operator>>(ios& (*manipulator)(ios&)) {
  manipulator(*this);
  return *this;
}

ostream& ostream::operator<<(ios& (*manipulator)(ios&)) {
  manipulator(*this);
  return *this;
}

ios& dec(ios& stream) { return apply_base(stream, 10); }
ios& oct(ios& stream) { return apply_base(stream, 8); }
ios& hex(ios& stream) { return apply_base(stream, 16); }

ostream& flush(ostream& stream) { return stream.flush(); }
ostream& endl(ostream& stream) { return stream.put('\n').flush(); }
ostream& ends(ostream& stream) { return stream.put('\0'); }

istream& ws(istream& stream) {
  if (stream.ipfx(1) && skip_spaces(*stream.rdbuf()) == EOF) stream.clear(ios::eofbit);
  return stream;
}
istream& eatwhite(istream& stream) { return ws(stream); }
istream& WS(istream& stream) { return ws(stream); }

SMANIP(int) setw(int width) { return {apply_setter<int, int, &ios::width>, width}; }
SMANIP(int) setfill(int c) { return {apply_setter<char, char, &ios::fill>, c}; }
SMANIP(int) setprecision(int digits) { return {apply_setter<int, int, &ios::precision>, digits}; }
SMANIP(int) setbase(int base) { return {apply_base, base}; }
SMANIP(long) setiosflags(long bits) { return {apply_setter<long, long, &ios::setf>, bits}; }
SMANIP(long) resetiosflags(long bits) { return {apply_setter<long, long, &ios::unsetf>, bits}; }
