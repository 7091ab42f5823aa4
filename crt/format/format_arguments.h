// The arguments of an output format.
#pragma once

#include "format/binary_float.h"
#include "format/format_spec.h"

// The bits of an argument, which never pass through the x87.
struct FormatArg {
  uint64_t bits;
  uint16_t high_bits;  // of a long double
  ArgType type;

  template <class T>
  T* pointer() const {
    return reinterpret_cast<T*>(uintptr_t(bits));
  }
};

// Arguments come straight from the list until a conversion gives a number. Finding that one takes the types
// of all before it, so from then on they come from a table made for the whole format.
class FormatArguments {
 public:
  explicit FormatArguments(va_list list) {
    va_copy(first_, list);
    va_copy(next_, list);
  }
  FormatArguments(const FormatArguments&) = delete;
  ~FormatArguments() {
    if (table_) release_table();
  }

  bool has_table() const { return table_; }
  // Fails, with errno, when a number below the highest is not used, or for lack of memory.
  template <class Char>
  bool make_table(const Char* format);

  [[gnu::always_inline]] FormatArg get(unsigned number, ArgType type) {
    return table_ ? table_[number] : fetch(next_, type);
  }

 private:
  static constexpr unsigned kNumbersOnStack = 12;

  [[gnu::always_inline]] static FormatArg fetch(va_list& list, ArgType type) {
    if (type == ArgType::kWord) return {va_arg(list, uint32_t), 0, type};
    uint64_t low = va_arg(list, uint64_t);
    return {low, type == ArgType::kLongDouble ? uint16_t(va_arg(list, uint64_t)) : uint16_t{0}, type};
  }

  void release_table();

  va_list first_, next_;
  FormatArg* table_ = nullptr;
  FormatArg on_stack_[kNumbersOnStack + 1];
};
