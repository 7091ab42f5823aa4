// Memory files: named files that live in chains of pages until they are removed or the process ends.
//
// A place in one is a block and an offset from 0 to kBlockData; the latter is the same place as the start of
// the next block. The bytes of the last block that lie beyond the end of the file are zero.
#pragma once

#include "io/stream.h"

constexpr size_t kBlockData = HOST_PAGE_SIZE - 2 * sizeof(void*);

struct _MemBlock {
  _MemBlock *next, *prev;
  char data[kBlockData];
};

struct _MemFile {
  _MemFile *older, *newer;
  unsigned open_count;
  char* name;  // from the run-time heap, as the record is
  _MemBlock *first_block, *last_block;
  unsigned last_used;
  _CrtSem lock;  // guards the blocks and the counts
  unsigned block_count;

  size_t size() const { return (block_count - 1) * kBlockData + last_used; }
};

// A file outlives its streams, so its record and its name come from the run-time heap: the default heap of a
// caller may be one of the program's own, which it destroys when it likes. Null when there is no room.
char* copy_file_name(const char* name);

// ---- With the anchor's file-name lock held, which guards the list and the names ----

// Null when no file has exactly this name. The empty name never matches.
_MemFile* _FindMemFile(const char* name);
// HOST_OK when a file has the name: a memory file, which hides a disk file of the name, or a disk file.
HostError look_up_file(const char* name);
// Opens `*found` for the stream or, when that is null, creates the file. 0 or 1.
int _OpenMemory(FILE* stream, _MemFile** found);
// Whether no stream has the file open; sets errno if not. The file-name lock keeps any opening out, so it
// stays unused.
bool is_unused(_MemFile* file, const char* caller);
// The file is unused, and the caller does not hold its lock.
void _FreeMemFile(_MemFile* file);

// ---- With the stream's lock held ----

// These two need the file's lock as well. They give the number of bytes moved.
size_t _ReadMem(FILE* stream, char* buffer, size_t size);
size_t _WriteMem(FILE* stream, const char* data, size_t size);

// Frees the file of a temporary stream.
bool close_memory(FILE* stream);

long _tellMem(FILE* stream);
bool _SeekMem(FILE* stream, int origin, long long offset);
bool _rewindMem(FILE* stream);
bool _fgetposMem(FILE* stream, fpos_t* position);
bool _fsetposMem(FILE* stream, const fpos_t* position);
