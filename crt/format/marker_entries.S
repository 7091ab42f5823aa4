#include "core/marker.h"

// The plain names. The headers bind a program's calls to the ansi entries, because a compiler that knows
// nothing of markers can emit one by accident.
MARKER_ENTRY printf, _printfansi, marked_printf
MARKER_ENTRY fprintf, _fprintfansi, marked_fprintf
MARKER_ENTRY sprintf, _sprintfansi
MARKER_ENTRY scanf, _scanfansi, marked_scanf
MARKER_ENTRY fscanf, _fscanfansi, marked_fscanf
MARKER_ENTRY sscanf, _sscanfansi
