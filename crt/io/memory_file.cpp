#include "io/memory_file.h"

#include <limits.h>
#include <qel/sys.h>
#include <stdlib.h>
#include <string.h>

#include "core/local.h"
#include "format/strings.h"

namespace {

bool _AddMemBlock(_MemFile* file) {
  void* page;
  if (_SysAllocMem(&page, sizeof(_MemBlock), HOST_MEM_COMMIT, HOST_MEM_READ | HOST_MEM_WRITE))
    return fail(ERT_NOMEM, false);
  auto* block = static_cast<_MemBlock*>(page);
  block->prev = file->last_block;
  (block->prev ? block->prev->next : file->first_block) = block;
  file->last_block = block;
  file->last_used = 0;
  ++file->block_count;
  return true;
}

// Frees from the end, so that the file is whole wherever a failure stops it.
HostError keep_blocks(_MemFile* file, unsigned count) {
  for (; file->block_count > count; --file->block_count) {
    _MemBlock* previous = file->last_block->prev;
    if (HostError error = _SysFreeMem(file->last_block)) return error;
    if (previous) previous->next = nullptr;
    file->last_block = previous;
    file->last_used = kBlockData;
  }
  return HOST_OK;
}

bool truncate(_MemFile* file) {
  if (HostError error = keep_blocks(file, 1)) return fail_host(error, false);
  fill_bytes(file->first_block->data, 0, file->last_used);
  file->last_used = 0;
  return true;
}

bool grow(_MemFile* file, size_t size) {
  unsigned old_count = file->block_count, old_used = file->last_used;
  while (file->block_count * kBlockData < size) {
    if (_AddMemBlock(file)) continue;
    keep_blocks(file, old_count);
    file->last_used = old_used;
    return false;
  }
  file->last_used = size - (file->block_count - 1) * kBlockData;
  return true;
}

void destroy(_MemFile* file) {
  keep_blocks(file, 0);
  free(file->name);
  free(file);
}

_MemFile* create(const char* name) {
  auto* file = static_cast<_MemFile*>(allocate_for_good(sizeof(_MemFile)));
  if (!file) return fail(ERT_NOMEM, nullptr);
  fill_bytes(file, 0, sizeof *file);
  file->name = copy_file_name(name);
  if (!file->name) errno = ERT_NOMEM;
  if (!file->name || !_AddMemBlock(file) || _SemCreate(&file->lock, 1)) {
    destroy(file);
    return nullptr;
  }
  file->older = anchor.newest_memory_file;
  if (file->older) file->older->newer = file;
  return anchor.newest_memory_file = file;
}

void move_to(FILE* stream, _MemBlock* block, unsigned offset) {
  stream->mem_block = block;
  stream->mem_offset = offset;
}

size_t position_of(const FILE* stream) {
  size_t position = stream->mem_offset;
  for (_MemBlock* block = stream->mem_block->prev; block; block = block->prev) position += kBlockData;
  return position;
}

void prepare_to_move(FILE* stream) {
  stream->pushback_count = 0;
  stream->last_op = StreamOperation::kFlushed;
}

}  // namespace

char* copy_file_name(const char* name) {
  size_t size = strlen(name) + 1;
  void* copy = allocate_for_good(size);
  return copy ? static_cast<char*>(memcpy(copy, name, size)) : nullptr;
}

_CrtSem* FileLock::take(FILE* stream) {
  _CrtSem* lock = &stream->memory_file->lock;
  HostError error = take_slot(*lock, HOST_WAIT_FOREVER);
  return error ? fail_host(error, nullptr) : lock;
}

_MemFile* _FindMemFile(const char* name) {
  if (!*name) return nullptr;
  _MemFile* file = anchor.newest_memory_file;
  while (file && strcmp(file->name, name) != 0) file = file->older;
  return file;
}

HostError look_up_file(const char* name) { return _FindMemFile(name) ? HOST_OK : _SysFileExist(name); }

int _OpenMemory(FILE* stream, _MemFile** found) {
  if (!*found && stream->mode & kModeRead) return fail(ERT_NOTFOUND, 1);
  if (!*found && !(*found = create(stream->file_name))) return 1;

  _MemFile* file = *found;
  ScopedLock lock(file->lock, "_OpenMemory");
  if (!lock) return 1;
  if (stream->mode & kModeWrite) {
    if (file->open_count) return fail(ERT_INUSE, 1);
    if (!truncate(file)) return 1;
  }
  ++file->open_count;
  stream->kind = StreamKind::kMemory;
  stream->memory_file = file;
  move_to(stream, file->first_block, 0);
  return 0;
}

// The lock also waits for a stream that is just closing to let go of the file.
bool is_unused(_MemFile* file, const char* caller) {
  ScopedLock lock(file->lock, caller);
  return lock && (file->open_count == 0 || fail(ERT_INUSE, false));
}

void _FreeMemFile(_MemFile* file) {
  if (file->older) file->older->newer = file->newer;
  (file->newer ? file->newer->older : anchor.newest_memory_file) = file->older;
  _SemClose(&file->lock);
  destroy(file);
}

bool close_memory(FILE* stream) {
  _MemFile* file = stream->memory_file;
  // The file of a temporary stream has no name, so no other stream can have found it.
  bool temporary = stream->flags & kTemporaryStream;
  ScopedLock lock(temporary ? anchor.file_name_lock : file->lock, "_CloseStream");
  if (!lock) return false;
  --file->open_count;
  if (temporary) _FreeMemFile(file);
  return true;
}

size_t _ReadMem(FILE* stream, char* buffer, size_t size) {
  const _MemFile* file = stream->memory_file;
  for (size_t done = 0;;) {
    bool in_last = stream->mem_block == file->last_block;
    size_t end = max(in_last ? file->last_used : kBlockData, stream->mem_offset);
    size_t count = min(size - done, end - stream->mem_offset);
    memcpy(buffer + done, stream->mem_block->data + stream->mem_offset, count);
    stream->mem_offset += count;
    done += count;
    if (done == size) return done;
    if (in_last) {
      stream->flags2 |= kDataEnded;
      stream->state |= kAtEnd;
      return fail(ERT_READEOF, done);
    }
    move_to(stream, stream->mem_block->next, 0);
  }
}

size_t _WriteMem(FILE* stream, const char* data, size_t size) {
  _MemFile* file = stream->memory_file;
  if (stream->mode & kModeAppend) move_to(stream, file->last_block, file->last_used);
  for (size_t done = 0, count; done < size; done += count) {
    if (stream->mem_offset == kBlockData) {
      if (!stream->mem_block->next && !_AddMemBlock(file)) return stream->refuse(ERT_NOMEM, done);
      move_to(stream, stream->mem_block->next, 0);
    }
    count = min(size - done, kBlockData - stream->mem_offset);
    memcpy(stream->mem_block->data + stream->mem_offset, data + done, count);
    stream->mem_offset += count;
    if (stream->mem_block == file->last_block) file->last_used = max(file->last_used, stream->mem_offset);
  }
  return size;
}

long _tellMem(FILE* stream) {
  ScopedLock lock(stream->memory_file->lock, "_tellMem");
  if (!lock) return -1;
  long position = position_of(stream) - stream->pushback_count;
  return position < 0 ? fail(ERT_BADPOS, -1) : position;
}

bool _SeekMem(FILE* stream, int origin, long long offset) {
  prepare_to_move(stream);
  _MemFile* file = stream->memory_file;
  ScopedLock lock(file->lock, "_SeekMem");
  if (!lock) return false;

  offset += origin == SEEK_CUR ? position_of(stream) : origin == SEEK_END ? file->size() : 0;
  bool may_grow = !stream->text && stream->writable();
  if (offset < 0 || offset > (may_grow ? LONG_MAX : file->size())) return fail(ERT_SEEKRANGE, false);
  size_t target = offset;
  if (target > file->size() && !grow(file, target)) return false;

  if (target == file->size()) {
    move_to(stream, file->last_block, file->last_used);
    return true;
  }
  _MemBlock* block = file->first_block;
  for (; target > kBlockData; target -= kBlockData) block = block->next;
  move_to(stream, block, target);
  return true;
}

bool _rewindMem(FILE* stream) {
  ScopedLock lock(stream->memory_file->lock, "_rewindMem");
  if (lock) move_to(stream, stream->memory_file->first_block, 0);
  return bool(lock);
}

bool _fgetposMem(FILE* stream, fpos_t* position) {
  _MemBlock* block = stream->mem_block;
  long offset = stream->mem_offset - stream->pushback_count;
  if (offset < 0) {
    block = block->prev;
    offset += kBlockData;
  }
  if (!block) return fail(ERT_BADPOS, false);
  *position = {reinterpret_cast<long>(block), offset};
  return true;
}

bool _fsetposMem(FILE* stream, const fpos_t* position) {
  prepare_to_move(stream);
  if (size_t(position->__offset) > kBlockData) return fail(ERT_BADPOS, false);
  ScopedLock lock(stream->memory_file->lock, "fsetpos");
  if (!lock) return false;
  _MemBlock* block = stream->memory_file->first_block;
  while (block && reinterpret_cast<long>(block) != position->__place) block = block->next;
  if (!block) return fail(ERT_BADPOS, false);
  move_to(stream, block, position->__offset);
  return true;
}
