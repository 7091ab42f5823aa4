// The list of streams, which the anchor's stream-list lock guards, and the life of a record in it.
#pragma once

#include "io/stream.h"

// ---- Start-up and termination ----

int streams_init();  // 0 for success
void flush_standard_streams();
// For a process that is about to end: writes out every stream that it can, and closes all but the
// standard ones. One that fails, or whose lock a stopped thread holds, does not hinder the others.
void close_all_streams();
void streams_term();

// ---- Records ----

// Makes the stream the newest.
void link_stream(FILE* stream);
bool is_listed(const FILE* stream);

// Learns what kind of handle the stream has been given.
void _init_std_stream(FILE* stream);

// What becomes of a stream that cannot be written out or closed.
enum class Closing { kKeepOnFailure, kRegardless };

// Frees the buffer and leaves a record that refuses every transfer.
void mark_closed(FILE* stream);
// Writes out and closes what the stream has open, and marks it closed. The caller holds its lock.
bool close_file(FILE* stream, Closing closing);
// Frees a closed record, listed or not, unless it is static. Nobody holds its lock.
void _release_stream(FILE* stream);
