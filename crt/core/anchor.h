// What exists once in a process.
#pragma once

#include <qel/runtime.h>
#include <signal.h>

struct _MemFile;

struct _CrtProcessInfo {
  unsigned start_ms;
  unsigned id;
  char* command_line;
  char* environment;
  HostModule program;
  unsigned processors;
};

enum : unsigned {
  kTempFilesInMemory = 0x01,
  kEnding = 0x02,  // before start-up is complete, and from an abnormal end or the last _CRT_term on
};

constexpr size_t kLeadByteTableSize = 16;

// Other modules reach this record through _PGLOBAL_PTR: the order of the fields is fixed.
struct _CrtGlobalData {
  char tag[8];
  unsigned version;
  int fallback_seconds_west;
  unsigned temp_name_counter;
  unsigned reserved;
  unsigned flags;

  unsigned environment_count;
  unsigned environment_size;  // of the strings, with their terminators
  char** environment;

  __qel_stream* newest_stream;
  _MemFile* newest_memory_file;
  _CrtProcessInfo* process;
  unsigned umask;
  unsigned char* lead_bytes;  // pairs of first and last, ended by a zero pair; null when the host gave none

  int console_pushback, console_extended;
  unsigned console_pushback_count, console_extended_count;

  _SignalHandler sigint_handler, sigterm_handler, sigbreak_handler;

  // Of the first four, stream list comes before file names, and file names before temporary names.
  _CrtSem temp_name_lock, environment_lock, stream_list_lock, file_name_lock;
  _CrtSem console_lock;  // also guards the _eh_add list and the code-set tables
  _CrtSem handle_lock;   // also guards the umask
  _CrtSem report_lock;

  HostThreadLocal thread_word;  // holds each thread's _CrtLocalData
  _CrtExitList exit_list;
};

extern _CrtGlobalData anchor;

constexpr int kAbortExitCode = 3, kFatalExitCode = 99;

inline void mark_ending() { __atomic_or_fetch(&anchor.flags, kEnding, __ATOMIC_SEQ_CST); }

// What the detaching of the library has left undone, when the thread that detaches it ends the process.
void finish_detach();
