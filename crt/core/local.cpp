#include "core/local.h"

#include <process.h>
#include <qel/sys.h>

#include "core/error.h"
#include "memory/builtin_heaps.h"

namespace {

// For the thread that ends the process when it has no record yet and the heap's lock has stayed with a thread
// that the end has stopped. Every other thread has stopped by then, so no second one can ask for it.
_CrtLocalData last_record;

}  // namespace

_CrtLocalData* create_local_data() {
  HostError error;
  auto* local = static_cast<_CrtLocalData*>(allocate_thread_record(sizeof(_CrtLocalData), error));
  if (!local && error == HOST_ERROR_ABANDONED) local = &last_record;
  if (!local) _InternalError("_CrtGetLocalData", 605);
  *local = {.rand_seed = 1, .default_heap = _reg_heap};

  // A guard handler may have made a record meanwhile, and noted its signal there.
  _CrtLocalData* earlier = nullptr;
  if (__atomic_compare_exchange_n(&local_data_word(), &earlier, local, false, __ATOMIC_SEQ_CST,
                                  __ATOMIC_SEQ_CST))
    return local;
  if (local != &last_record) _ufree(local);
  return earlier;
}

static void _freeThreadStorage(_CrtLocalData* local) {
  void* owned[] = {local->asctime_text,    local->calendar_time,   local->tmpnam_text,
                   local->strerror_text,   local->perror_text,     local->ecvt_text,
                   local->reserved_buffer, local->signal_handlers, local->cppstore};
  for (void* block : owned) free(block);
  if (local->conversion_buffer) _SysFreeMem(local->conversion_buffer);
}

void release_local_data() {
  _CrtLocalData* local = local_data_word();
  if (!local) return;
  _freeThreadStorage(local);
  local_data_word() = nullptr;
  if (local != &last_record) _ufree(local);  // free() may be the debug form, which would want a new record
}

char* __conv_buf() {
  char*& buffer = _CrtGetLocalData()->conversion_buffer;
  // A refusal leaves it null.
  if (!buffer)
    _SysAllocMem(reinterpret_cast<void**>(&buffer), kConversionBufferSize, HOST_MEM_COMMIT,
                 HOST_MEM_READ | HOST_MEM_WRITE);
  return buffer;
}

extern "C" int* _errno() { return &_CrtGetLocalData()->error; }
extern "C" int* __doserrno() { return &_CrtGetLocalData()->host_error; }
extern "C" void** _threadstore() { return &_CrtGetLocalData()->threadstore; }
extern "C" void** __cppstore() { return &_CrtGetLocalData()->cppstore; }
extern "C" unsigned* __threadid() { return &HostThread.id; }
