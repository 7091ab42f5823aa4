// Memory for what the library keeps until it is unloaded: the standard streams' buffers and user words, the
// object model's dictionary. It comes from the run-time heap, since the caller's default heap may be one of
// the program's own, which the program destroys when it likes; a program's own operator new and operator
// new[] are called all the same. Null when there is no memory, or a throw, as from those operators.
#pragma once

#include <stddef.h>

void* lasting_new(size_t size);
void* lasting_new_array(size_t size);
