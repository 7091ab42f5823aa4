// istream, ostream and iostream, apart from the transfers: construction, prefix and suffix, positioning.
#include <fstream.h>
#include <qel/cxx.h>
#include <qel/host.h>

#include "stream/extractor.h"

namespace {

bool has_output_waiting(ostream* stream) {
  return stream && stream->rdbuf() && stream->rdbuf()->out_waiting();
}

streampos seek(streambuf* buffer, streamoff offset, ios::seek_dir origin, int side) {
  return buffer ? buffer->seekoff(offset, origin, side) : EOF;
}

streampos seek(streambuf* buffer, streampos position, int side) {
  return buffer ? buffer->seekpos(position, side) : EOF;
}

}  // namespace

// ---- istream ----

istream::istream() : last_count(0) {}
istream::istream(streambuf* source) : istream() { init(source); }

istream::istream(streambuf* source, int skip_ws, ostream* tied) : istream(source) {
  skip(skip_ws);
  tie(tied);
}

istream::istream(int handle, int skip_ws, ostream* tied) : istream(new filebuf(handle), skip_ws, tied) {
  owns_buffer = 1;
}

istream::istream(int size, char* text, int skip_ws) : istream(new streambuf(text, size, -size), skip_ws) {
  owns_buffer = 1;
}

istream::~istream() = default;

int istream::do_ipfx(int need) {
  if (state & fatalbit) return 0;
  if (has_output_waiting(tie_stream) && (need == 0 || buffer->in_avail() < need)) tie_stream->flush();
  if (state == 0 && need == 0 && in_special & _Skipping && skip_spaces(*buffer) == EOF) setstate(eofbit);
  if (state & eofbit) setstate(failbit);
  return state == 0;
}

void istream::eatwhite() {
  if (buffer && skip_spaces(*buffer) == EOF) setstate(eofbit);
}

istream& _Extractor::finish_seek(istream& stream, streampos result) {
  if (result == EOF) return report(stream, ios::badbit);
  stream.clear(stream.state & ~(ios::eofbit | ios::badbit));
  return stream;
}

istream& istream::seekg(streampos position) {
  return _Extractor::finish_seek(*this, seek(buffer, position, in));
}

istream& istream::seekg(streamoff offset, seek_dir origin) {
  return _Extractor::finish_seek(*this, seek(buffer, offset, origin, in));
}

streampos istream::tellg() { return seek(buffer, 0, cur, in); }

// ---- ostream ----

ostream::ostream() = default;
ostream::ostream(streambuf* target) { init(target); }
ostream::ostream(int handle) : ostream(new filebuf(handle)) { owns_buffer = 1; }
ostream::ostream(int size, char* area) : ostream(new streambuf(area, size, 0)) { owns_buffer = 1; }
ostream::~ostream() = default;

int ostream::do_opfx() {
  if (state & fatalbit) return 0;
  // A stream tied to itself has nothing to flush first. A longer ring of ties brings the flush of the tied
  // stream back here: while it runs, this stream counts as untied. A buffer of the program's own may leave
  // the flush by a throw or a jump, and the stream is tied again as either passes: a throw's clause runs
  // before the frames are unwound, and may use the stream.
  if (out_special & _Tied && tie_stream != this && has_output_waiting(tie_stream)) {
    struct Untied : HostExceptionRegistration {
      ostream* stream;
    } untied;
    untied.stream = this;
    untied.handler = [](HostExceptionReport* report, HostExceptionRegistration* record, HostContext*, void*) {
      ostream*& stream = static_cast<Untied*>(record)->stream;
      bool leaving = report->flags & HOST_REPORT_UNWINDING || report->number == __CppExceptionNumber;
      if (leaving && stream) {
        if (stream->tie_stream) stream->out_special |= _Tied;
        stream = nullptr;  // the clause may destroy the stream before the unwind comes this way
      }
      return int(HOST_CONTINUE_SEARCH);
    };
    out_special &= ~_Tied;
    HostSetExceptionHandler(&untied);
    tie_stream->flush();
    HostUnsetExceptionHandler(&untied);
    if (tie_stream) out_special |= _Tied;
  }
  return state == 0;
}

void ostream::do_osfx() {
  if (format_flags & stdioflag && stdioflush) stdioflush();
  if (format_flags & unitbuf) flush();
}

ostream& ostream::flush() {
  if (!opfx()) return *this;
  if (buffer->out_waiting() ? buffer->overflow(EOF) == EOF : buffer->in_avail() && buffer->sync() == EOF)
    setstate(badbit);
  return *this;
}

ostream& ostream::seekp(streampos position) {
  if (seek(buffer, position, out) == EOF) setstate(badbit);
  return *this;
}

ostream& ostream::seekp(streamoff offset, seek_dir origin) {
  if (seek(buffer, offset, origin, out) == EOF) setstate(badbit);
  return *this;
}

streampos ostream::tellp() { return seek(buffer, 0, cur, out); }

// ---- iostream ----

iostream::iostream() = default;
iostream::iostream(streambuf* both) { init(both); }
iostream::~iostream() = default;

// ---- The assignable streams ----

istream_withassign::istream_withassign() = default;
istream_withassign::~istream_withassign() = default;
istream_withassign& istream_withassign::operator=(istream& other) { return *this = other.rdbuf(); }
istream_withassign& istream_withassign::operator=(streambuf* source) {
  init(source);
  return *this;
}

ostream_withassign::ostream_withassign() = default;
ostream_withassign::~ostream_withassign() = default;
ostream_withassign& ostream_withassign::operator=(ostream& other) { return *this = other.rdbuf(); }
ostream_withassign& ostream_withassign::operator=(streambuf* target) {
  init(target);
  return *this;
}

iostream_withassign::iostream_withassign() = default;
iostream_withassign::~iostream_withassign() = default;
iostream_withassign& iostream_withassign::operator=(ios& other) { return *this = other.rdbuf(); }
iostream_withassign& iostream_withassign::operator=(streambuf* both) {
  init(both);
  return *this;
}
