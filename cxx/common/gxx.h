// The guards of local statics in code compiled by g++.
#pragma once

// How many initialisations the calling thread has begun and not finished, of those that it records.
extern __thread int initialisation_count;

[[gnu::cold]] void give_back_initialisations(const void* try_stack);

// Gives back the guards of the initialisations that the calling thread began below `try_stack` and has not
// finished: a C++ exception that the try block catches has left them for good, and the next call, of this
// thread or another, initialises again.
inline void abandon_initialisations(const void* try_stack) {
  if (initialisation_count) [[unlikely]]
    give_back_initialisations(try_stack);
}
