// Binary and linear search.
#include <qel/compiler.h>
#include <search.h>

using Compare = int(const void*, const void*);

extern "C" void* bsearch(const void* key, const void* base, size_t count, size_t size, Compare* compare) {
  while (count) {
    void* probe = at(base, count / 2 * size);
    int order = compare(key, probe);
    if (order == 0) return probe;
    // The upper part leaves the probe out. Of 4 elements the probe is index 2: a greater key
    // leaves (4 - 1) / 2 = 1 element, index 3, and a smaller one 4 / 2 = 2, indexes 0 and 1.
    if (order > 0) {
      base = at(probe, size);
      --count;
    }
    count /= 2;
  }
  return nullptr;
}

extern "C" void* _lfind(const void* key, const void* base, size_t* count, size_t size, Compare* compare) {
  for (size_t i = 0; i < *count; ++i)
    if (void* element = at(base, i * size); compare(key, element) == 0) return element;
  return nullptr;
}

extern "C" void* _lsearch(const void* key, void* base, size_t* count, size_t size, Compare* compare) {
  if (void* found = _lfind(key, base, count, size, compare)) return found;
  // The caller's array must have room for one element beyond `*count`.
  void* added = at(base, *count * size);
  _pfmemcpy(added, key, size);
  ++*count;
  return added;
}
