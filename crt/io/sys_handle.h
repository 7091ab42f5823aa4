#pragma once

#include <qel/host.h>

// Makes a host call that needs a handle. If there is none left, raises the limit and tries once more.
template <class Call>
HostError with_spare_handle(Call call) {
  constexpr int kMoreHandles = 64;
  HostError error = call();
  if (error != HOST_ERROR_TOO_MANY_HANDLES) return error;
  unsigned limit;
  HostAdjustMaxHandles(kMoreHandles, &limit);
  return call();
}
