/*
 * Builds the table that numbered arguments are read from. One pass over the format finds the
 * table's size, and a second notes the type of each number. The list is then read in ascending
 * order, as each argument's place depends on the types before it.
 */
#include "format/format_arguments.h"

#include <qel/sys.h>

#include "core/error.h"

namespace {

// Calls `visit` with the number and the type of each use of an argument.
template <class Char, class Visit>
void for_each_use(const Char* format, Visit visit) {
  for (unsigned counter = 0; *format;) {
    if (*format++ != '%') continue;
    FormatSpec spec = __fmt_parse_spec(format, counter);
    // Passing the conversion character keeps the second % of %% from starting another
    // specification.
    if (*format) ++format;
    if (spec.width_number) visit(spec.width_number, ArgType::kWord);
    if (spec.precision_number) visit(spec.precision_number, ArgType::kWord);
    if (spec.value_number) visit(spec.value_number, spec.type);
  }
}

}  // namespace

template <class Char>
bool FormatArguments::make_table(const Char* format) {
  unsigned uses = 0, highest = 0;
  for_each_use(format, [&](unsigned number, ArgType) {
    ++uses;
    highest = max(highest, number);
  });
  size_t size;
  // Without gaps, the highest number cannot exceed the uses: %1$d %3$d has 2 uses but reaches 3.
  if (highest > uses || __builtin_mul_overflow(highest + 1, sizeof(FormatArg), &size))
    return fail(ERT_INVAL, false);

  void* memory = on_stack_;
  if (size > sizeof on_stack_ && _SysAllocMem(&memory, size, HOST_MEM_COMMIT, HOST_MEM_READ | HOST_MEM_WRITE))
    return fail(ERT_NOMEM, false);
  table_ = static_cast<FormatArg*>(memory);
  for (unsigned number = 1; number <= highest; ++number) table_[number].type = ArgType::kNone;
  for_each_use(format, [&](unsigned number, ArgType type) { table_[number].type = type; });
  for (unsigned number = 1; number <= highest; ++number) {
    // Repeats can hide a gap from the count: %1$d %1$d %3$d has 3 uses, yet 2 has no type.
    if (table_[number].type == ArgType::kNone) return fail(ERT_INVAL, false);
    table_[number] = fetch(first_, table_[number].type);
  }
  return true;
}

template bool FormatArguments::make_table(const char*);
template bool FormatArguments::make_table(const wchar_t*);

void FormatArguments::release_table() {
  if (table_ != on_stack_) _SysFreeMem(table_);
}
