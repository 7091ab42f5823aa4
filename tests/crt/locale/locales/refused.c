/* A module whose record is of a version that is too old. */
#include "module.h"

static void customise(void) { record.header.version = LOADABLE_VERSION - 1; }
