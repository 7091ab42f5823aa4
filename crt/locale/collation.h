// Reading a collate object's data.
#pragma once

#include <qel/locale_objects.h>
#include <string.h>

// The first of the multi-character elements that begin with `first` for which `test` holds.
template <class Test>
const CollateElement* find_element(const CollateObject& collate, unsigned first, Test test) {
  if (!collate.characters || first > collate.max_character) return nullptr;
  for (const CollateElement* element = collate.characters[first].elements; element && element->text;
       ++element)
    if (test(*element)) return element;
  return nullptr;
}

// The element that `first` and the start of `rest` spell.
inline const CollateElement* element_starting(const CollateObject& collate, unsigned first,
                                              const char* rest) {
  return find_element(collate, first, [rest](const CollateElement& element) {
    return strncmp(rest, element.text, strlen(element.text)) == 0;
  });
}

// The element that `first` and exactly `length` bytes of `rest` spell.
inline const CollateElement* element_spelled(const CollateObject& collate, unsigned first, const char* rest,
                                             size_t length) {
  return find_element(collate, first, [=](const CollateElement& element) {
    return strncmp(rest, element.text, length) == 0 && !element.text[length];
  });
}
