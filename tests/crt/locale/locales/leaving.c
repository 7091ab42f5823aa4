/* A module whose instantiation raises SIGUSR1, so that the program's handler can leave it. */
#include <signal.h>

#include "module.h"

static void customise(void) { raise(SIGUSR1); }
