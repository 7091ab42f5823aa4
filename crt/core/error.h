// How a function reports failure.
#pragma once

#include <errno.h>
#include <qel/host.h>

// Sets errno and gives `result`:  return fail(ERT_INVAL, -1);
template <class T>
T fail(int error, T result) {
  errno = error;
  return result;
}

// A host error that a function has an errno value of its own for.
struct ErrorMapping {
  unsigned short host, error;
};

// Any host error that the table does not list becomes ERT_HOSTERR, with the number in _doserrno.
void set_host_error(HostError error, const ErrorMapping* table = nullptr, size_t count = 0);

template <class T>
T fail_host(HostError error, T result) {
  set_host_error(error);
  return result;
}

template <class T, size_t N>
T fail_host(HostError error, const ErrorMapping (&table)[N], T result) {
  set_host_error(error, table, N);
  return result;
}

// Reports a state that the run-time cannot go on from, and ends the process. The name and the line
// identify the place to whoever reads the message, and stay the same from release to release.
[[noreturn, gnu::cold]] void _InternalError(const char* name, int line);
