// Thousands grouping. A locale lists the sizes of the groups from the right; the last size repeats, and
// CHAR_MAX means that there are no more groups.
#pragma once

#include <limits.h>

// The digits in the leftmost group of a number that has `count` of them: all, when there is no grouping.
inline size_t leading_group(const char* sizes, size_t count) {
  for (; *sizes && *sizes != CHAR_MAX && count > size_t{*sizes}; ++sizes) {
    if (!sizes[1]) return (count - 1) % *sizes + 1;
    count -= *sizes;
  }
  return count;
}

inline size_t separator_count(const char* sizes, size_t count) {
  size_t separators = 0;
  while (count -= leading_group(sizes, count)) ++separators;
  return separators;
}
