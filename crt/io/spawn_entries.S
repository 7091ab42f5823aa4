#include "core/marker.h"

// As with printf, the header binds a program's calls to the ansi entries.
MARKER_ENTRY _spawnl, _spawnl_ansi
MARKER_ENTRY _spawnle, _spawnle_ansi
MARKER_ENTRY _spawnlp, _spawnlp_ansi
MARKER_ENTRY _spawnlpe, _spawnlpe_ansi
MARKER_ENTRY _execl, _execl_ansi
MARKER_ENTRY _execle, _execle_ansi
MARKER_ENTRY _execlp, _execlp_ansi
MARKER_ENTRY _execlpe, _execlpe_ansi
