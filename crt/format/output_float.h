// The conversions e, f and g.
#pragma once

#include "format/binary_float.h"
#include "format/format_spec.h"
#include "format/sink.h"

template <class Char>
void __fmt_float(const BinaryFloat& x, Sink<Char>& sink, FormatSpec spec, Treatment treatment);
