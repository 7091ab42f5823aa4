// Loading and freeing modules.
#include <qel/sys.h>
#include <stdlib.h>

#include "core/error.h"

extern "C" int _loadmod(const char* name, unsigned long* module) {
  static constexpr ErrorMapping kErrors[] = {{HOST_ERROR_FILE_NOT_FOUND, ERT_NOMODULE}};
  HostModule loaded;
  if (HostError error = _SysLoadModule(name, &loaded)) return fail_host(error, kErrors, -1);
  *module = loaded;
  return 0;
}

extern "C" int _freemod(unsigned long module) {
  HostError error = _SysFreeModule(module);
  return error ? fail_host(error, -1) : 0;
}
