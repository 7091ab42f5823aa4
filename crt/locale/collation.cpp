// The queries over the current locale's classes and collation data.
#include "locale/collation.h"

#include <collate.h>
#include <stdlib.h>

#include "core/error.h"
#include "locale/c_locale.h"
#include "locale/current.h"

namespace {

constexpr collel_t kNone = -1;

int hand_out(collel_t** list, const void* entries, int count) {
  *list = static_cast<collel_t*>(const_cast<void*>(entries));
  return count;
}

unsigned largest_value(const CollateObject& collate) { return collate.max_character + collate.element_count; }

const CollateElement* element_of(const CollateObject& collate, collel_t value) {
  if (value <= collate.max_character || value > largest_value(collate)) return nullptr;
  for (int i = 0; i < collate.element_count; ++i)
    if (collate.elements[i].value == value) return &collate.elements[i];
  return nullptr;
}

// A stretch of the order table. It is empty for a value that has no place there.
struct Orders {
  int first, count;
};

Orders equivalents(const CollateObject& collate, collel_t value) {
  if (const CollateElement* element = element_of(collate, value))
    return {element->first_order, element->order_count};
  if (value > collate.max_character) return {};
  if (!collate.characters) return {value, value < c_collate.order_count};
  return {collate.characters[value].first_order, collate.characters[value].order_count};
}

const collel_t* order_table(const CollateObject& collate) {
  return collate.characters ? collate.orders : c_collate.orders;
}

// How many characters of `wide` spell `text`: 0 when they do not, -1 when `text` is invalid.
int spelled_by(const char* text, const wchar_t* wide) {
  mbstate_t state = {};
  int count = 0;
  for (; *text; ++count) {
    wchar_t next;
    int length = mbrtowc(&next, text, _mb_cur_max, &state);
    if (length <= 0) return -1;
    if (next != wide[count]) return 0;
    text += length;
  }
  return count;
}

}  // namespace

extern "C" {

int cclass(const char* name, collel_t** members) {
  const CtypeObject& ctype = *current_locale.ctype;
  for (const CharacterClass* entry = ctype.classes; entry < ctype.classes + ctype.class_count; ++entry)
    if (strcmp(entry->name, name) == 0) return hand_out(members, entry->members, entry->member_count);
  return -1;
}

collel_t maxcoll() {
  const CollateObject& collate = *current_locale.collate;
  return largest_value(collate.orders ? collate : c_collate);
}

int ismccollel(collel_t value) {
  const CollateObject& collate = *current_locale.collate;
  return value > largest_value(collate) ? -1 : value > collate.max_character;
}

char* colltostr(collel_t value) {
  const CollateElement* element = element_of(*current_locale.collate, value);
  return element ? const_cast<char*>(element->text) : nullptr;
}

collel_t strtocoll(const char* text) {
  constexpr int kIncomplete = -2;
  const CollateObject& collate = *current_locale.collate;
  mbstate_t state = {};
  wchar_t first;
  int length;
  while ((length = mbrtowc(&first, text, _mb_cur_max, &state)) == kIncomplete) text += _mb_cur_max;
  if (length <= 0) return kNone;
  if (!text[length]) return first <= collate.max_character ? collel_t(first) : kNone;
  const CollateElement* element = element_spelled(collate, first, text + length, strlen(text + length));
  return element ? element->value : kNone;
}

collel_t getmccoll(char** text) {
  if (!text || !*text || !**text) return 0;
  uint8_t first = *(*text)++;
  const CollateElement* element = element_starting(*current_locale.collate, first, *text);
  if (!element) return first;
  *text += strlen(element->text);
  return element->value;
}

collel_t getwmccoll(wchar_t** text) {
  if (!text || !*text || !**text) return 0;
  const CollateObject& collate = *current_locale.collate;
  wchar_t first = **text;
  if (first > collate.max_character) return fail(EILSEQ, kNone);
  int rest = 0;
  const CollateElement* element = find_element(collate, first, [&](const CollateElement& candidate) {
    rest = spelled_by(candidate.text, *text + 1);
    return rest != 0;
  });
  if (rest < 0) return fail(EILSEQ, kNone);
  *text += 1 + rest;
  return element ? element->value : collel_t(first);
}

int collorder(collel_t** list) {
  const CollateObject* collate = current_locale.collate;
  if (!collate->orders) collate = &c_collate;
  return hand_out(list, collate->orders, collate->order_count);
}

int collequiv(collel_t value, collel_t** list) {
  const CollateObject& collate = *current_locale.collate;
  Orders orders = equivalents(collate, value);
  return orders.count ? hand_out(list, order_table(collate) + orders.first, orders.count) : -1;
}

int collrange(collel_t start, collel_t end, collel_t** list) {
  const CollateObject& collate = *current_locale.collate;
  Orders from = equivalents(collate, start), to = equivalents(collate, end);
  if (!collate.characters && end > 0xFF && end > largest_value(collate)) to = {0xFF, 1};
  if (!from.count || !to.count) return -1;
  int count = to.first + to.count - from.first;
  return count > 0 ? hand_out(list, order_table(collate) + from.first, count) : 0;
}

}  // extern "C"
