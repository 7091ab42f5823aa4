// The life of cin, cout, cerr and clog.
#include <fstream.h>
#include <stdiostream.h>

#include <new>

#include "common/lasting.h"
#include "common/static_table.h"

int Iostream_init::initcount, Iostream_init::stdstatus;

namespace {

enum Status { kAbsent, kOnHandles, kOnStdio };

// Room for an object that is built and destroyed by hand.
template <class T>
struct Storage {
  T* object() { return __builtin_launder(reinterpret_cast<T*>(bytes)); }
  alignas(T) char bytes[sizeof(T)];
};

// The buffer of a standard stream lasts as long as the library, so its area must not come from the default
// heap of the first thread that reads or writes, as another buffer's does.
class StandardBuffer : public filebuf {
 public:
  using filebuf::filebuf;

  int doallocate() override {
    char* area = static_cast<char*>(lasting_new_array(kAreaSize));
    if (!area) return EOF;
    setb(area, area + kAreaSize, 1);
    return 1;
  }

 private:
  static constexpr int kAreaSize = 1024;  // what streambuf takes
};

// Never deleted: each may still be a stream's buffer at the end.
stdiobuf* lasting_stdiobuf(FILE* stream) { return new (lasting_new(sizeof(stdiobuf))) stdiobuf(stream); }

ostream_withassign* const kOutputs[] = {&cout, &cerr, &clog};
Storage<StandardBuffer> file_buffers[4];
Storage<Iostream_init> library_user;
streambuf* iostream_cleanup[count_of(kOutputs)];

void tie_to_cout() {
  cin.tie(&cout);
  cerr.tie(&cout);
  clog.tie(&cout);
}

void flush_stdio() {
  fflush(stdout);
  fflush(stderr);
}

void build_streams(int) {
  new (&library_user) Iostream_init;
  for (size_t i = 0; i < count_of(kOutputs); ++i) iostream_cleanup[i] = kOutputs[i]->rdbuf();
}

void destroy_streams(int) {
  // A buffer that the program assigned may be gone by now, so it must not be reached through a tie either.
  for (size_t i = 0; i < count_of(kOutputs); ++i) {
    kOutputs[i]->tie(nullptr);
    if (kOutputs[i]->rdbuf() == iostream_cleanup[i]) kOutputs[i]->flush();
  }
  for (size_t i = count_of(kOutputs); i--;) kOutputs[i]->~ostream_withassign();
  cin.~istream_withassign();
  library_user.object()->~Iostream_init();
}

STATIC_RECORD streams_record = {destroy_streams, build_streams, kStandardStreamsPriority};

}  // namespace

Iostream_init::Iostream_init() {
  if (++initcount > 1) return;
  *new (&cin) istream_withassign = new (&file_buffers[0]) StandardBuffer(_fileno(stdin));
  *new (&cout) ostream_withassign = new (&file_buffers[1]) StandardBuffer(_fileno(stdout));
  *new (&cerr) ostream_withassign = new (&file_buffers[2]) StandardBuffer(_fileno(stderr));
  *new (&clog) ostream_withassign = new (&file_buffers[3]) StandardBuffer(_fileno(stderr));
  cerr.setf(ios::unitbuf);
  tie_to_cout();
  stdstatus = kOnHandles;
}

// The handles stay open for the C library.
Iostream_init::~Iostream_init() {
  if (--initcount > 0) return;
  for (auto& storage : file_buffers) storage.object()->streambuf::~streambuf();
}

void ios::sync_with_stdio() {
  if (Iostream_init::stdstatus == kAbsent) return;
  if (Iostream_init::stdstatus == kOnHandles) {
    for (ostream* stream : kOutputs) stream->flush();
    // What cin has read ahead goes back to the handle, where the C library reads next.
    cin.sync();
  }

  cin = lasting_stdiobuf(stdin);
  cout = lasting_stdiobuf(stdout);
  cerr = lasting_stdiobuf(stderr);
  clog = cerr.rdbuf();
  for (ostream* stream : kOutputs) stream->setf(unitbuf | stdioflag);
  tie_to_cout();
  Iostream_init::stdstatus = kOnStdio;
  stdioflush = flush_stdio;
}
