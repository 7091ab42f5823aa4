// The three standard streams. Their records and locks outlive fclose, so that a closed one does no harm.
#include <qel/sys.h>
#include <stdlib.h>

#include "io/handle_table.h"
#include "io/stream_list.h"

namespace {

FILE records[3];

// Not a stream that only reads: a thread may be blocked in it, holding its lock.
void write_out(FILE* stream) {
  if (!stream->writable()) return;
  ScopedLock lock(stream->lock, "_CRT_term");
  if (!lock || !stream->is_writing()) return;
  if (write_waiting(stream)) stream->last_op = StreamOperation::kFlushed;
}

}  // namespace

FILE *stdin = &records[0], *stdout = &records[1], *stderr = &records[2];

void _init_std_stream(FILE* stream) {
  if (unsigned type; _SysQueryHType(stream->handle, &type) == HOST_OK) {
    // A pipe or a device keeps its own rule for Ctrl-Z at the handle level too.
    _set_handle_flags(stream->handle, type == HOST_TYPE_FILE ? HF_TEXT : HF_TEXT | HF_NOSEEK);
    if (type != HOST_TYPE_FILE) stream->flags |= kDeviceStream;
    if (type == HOST_TYPE_DEVICE) stream->buffering = _IOLBF;
  }
  stream->copy_lead_bytes();
}

int streams_init() {
  anchor.newest_stream = nullptr;
  for (FILE& stream : records) {
    int handle = &stream - records;
    stream = {.handle = handle,
              .text = true,
              .held = kNothingHeld,
              .flags = kStaticStream,
              .flags2 = kRecordDefaults};
    _SemCreate(&stream.lock, 1);
    if (_alloc_buffer(&stream, &stream == &records[2] ? _IOLBF : _IOFBF, BUFSIZ)) return -1;
    stream.mode = handle == 0 ? kModeRead : kModeWrite;
    _init_std_stream(&stream);
    link_stream(&stream);
  }
  return 0;
}

void flush_standard_streams() {
  for (FILE& stream : records) write_out(&stream);
}

// The handles stay open: they are the process's.
void streams_term() {
  close_all_streams();
  for (FILE& stream : records) {
    free_buffer(&stream);
    free(stream.dd_name);
    free(stream.file_name);
    _SemClose(&stream.lock);
    stream.dd_name = stream.file_name = nullptr;
    stream.mode = 0;
  }
}
