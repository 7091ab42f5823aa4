/*
 * Compiles bracket expressions into bit sets, and tests text against them. Bracket reads the
 * pattern once, term by term, and turns what it names into weights, each a bit counted from the
 * lowest weight; other cases are added next, and negation comes last. The match functions work out
 * weights from the subject in the same way, so they need the collation that the set was compiled
 * with. Where that has no table of characters, a character's code is its weight.
 */
#include "locale/regex/bracket.h"

#include <ctype.h>
#include <stdlib.h>

#include "locale/bounded_text.h"
#include "locale/collation.h"

namespace {

// Lies below any set whose weights start at 0 or more, so adding or testing it does nothing.
constexpr int kNoWeight = -1;
constexpr size_t kMaxClassName = 31;

// Level 0 decides equivalence; the last level gives each element its place in a set.
int weight_at(const CollateObject& collate, const CollateWeights& weights, unsigned level) {
  // `level` is 0 or weight_count, so a count of 1 uses pair[0] and pair[1], and a count of 3 needs
  // a vector of 4.
  return collate.weight_count == 1 ? weights.pair[level] : weights.vector[level];
}

int weight_of(const CollateObject& collate, const CollateElement& element) {
  return weight_at(collate, element.weights, collate.weight_count);
}

int weight_of(const CollateObject& collate, unsigned character) {
  if (!collate.characters) return character;
  if (character > collate.max_character) return kNoWeight;
  return weight_at(collate, collate.characters[character].weights, collate.weight_count);
}

int read_character(const CollateObject& collate, const char* text, wchar_t& character) {
  const CharmapObject* charmap = collate.characters ? nullptr : collate.charmap;
  return charmap ? charmap->mbtowc(charmap, &character, text, charmap->max_bytes)
                 : mbtowc(&character, text, _mb_cur_max);
}

bool holds_weight(const uint8_t* set, const regex_t& regex, int weight) {
  return weight >= regex.re_min_weight && weight <= regex.re_max_weight &&
         has_bit(set, weight - regex.re_min_weight);
}

class Bracket {
 public:
  Bracket(const char*& pattern, uint8_t* set, const CollateObject& collate)
      : next_(pattern),
        set_(set),
        collate_(collate),
        by_byte_(collates_by_byte(collate)),
        lowest_(by_byte_ ? 0 : collate.min_weight),
        highest_(by_byte_ ? 0xFF : collate.max_weight),
        last_character_(by_byte_ ? 0xFF : collate.max_character) {}

  int compile(int flags) {
    bool negated = *next_ == '^';
    next_ += negated;
    // The first term is taken before a "]" is looked for, so "[]a]" holds "]" and "a".
    do {
      if (int error = add_term()) return error;
    } while (*next_ != ']');
    ++next_;

    // Has to precede the complement: "[^a]" must first hold both a and A, or A would stay in the
    // negated set.
    if (flags & REG_ICASE) add_other_cases();
    if (negated) {
      // This may also set spare bits above `highest_` in the last byte; holds_weight checks the
      // range first and so ignores them.
      for (int i = 0; i <= (highest_ - lowest_) / 8; ++i) set_[i] = ~set_[i];
      remove(weight_of(collate_, '\0'));
      if (flags & REG_NEWLINE) remove(weight_of(collate_, '\n'));
    }
    return 0;
  }

 private:
  bool in_range(int weight) const { return weight >= lowest_ && weight <= highest_; }
  bool holds(int weight) const { return in_range(weight) && has_bit(set_, weight - lowest_); }
  void add(int weight) {
    // With `lowest_` at 10, weight 19 is bit 9: byte 1, mask 2.
    if (in_range(weight)) set_[(weight - lowest_) / 8] |= 1 << (weight - lowest_) % 8;
  }
  void remove(int weight) {
    if (in_range(weight)) set_[(weight - lowest_) / 8] &= ~(1 << (weight - lowest_) % 8);
  }

  bool at_form(char delimiter) const { return next_[0] == '[' && next_[1] == delimiter; }
  // A dash before the closing bracket is an ordinary member, as in "[a-]".
  bool at_range_dash() const { return next_[0] == '-' && next_[1] && next_[1] != ']'; }

  int read(const char* text, wchar_t& character) const {
    if (!by_byte_) return read_character(collate_, text, character);
    character = uint8_t(*text);
    return 1;
  }

  // A member, a range, a class or an equivalence class.
  int add_term() {
    if (int error = at_form(':') ? add_class() : at_form('=') ? add_equivalents() : add_range()) return error;
    // None of these but a member, which has taken its dash, can start a range.
    return at_range_dash() ? REG_ERANGE : 0;
  }

  // A lone member is a range of one. Ranges follow weights, not codes, and both ends are checked
  // before the loop, which keeps it within the set.
  int add_range() {
    int first, last;
    if (int error = take_member(first)) return error;
    if (at_range_dash()) {
      ++next_;
      if (at_form(':') || at_form('=')) return REG_ERANGE;
      if (int error = take_member(last)) return error;
      if (first < lowest_ || first > last) return REG_ERANGE;
    } else {
      last = first;
    }
    if (!in_range(first) || !in_range(last)) return REG_ECOLLATE;
    while (first <= last) add(first++);
    return 0;
  }

  int take_member(int& weight) {
    // Needed since read() by byte gives length 1 even at the terminator, and `next_` would pass
    // the end of the pattern.
    if (!*next_) return REG_EBRACK;
    if (at_form('.')) return take_collating_symbol(weight);
    wchar_t character;
    int length = read(next_, character);
    if (length <= 0) return REG_EMULTIBYTE;
    next_ += length;
    weight = weight_of(collate_, character);
    return 0;
  }

  // What stands inside "[: :]", "[= =]" or "[. .]".
  bool take_form(Text& inside) {
    // For "[:alpha:]" this looks for ":]" from the first "a" on. `inside` points into the pattern
    // and is not terminated; on failure `next_` stays put.
    const char closing[] = {next_[1], ']', '\0'};
    const char *start = next_ + 2, *end = strstr(start, closing);
    if (!end) return false;
    inside = {start, size_t(end - start)};
    next_ = end + 2;
    return true;
  }

  // Takes a form, and splits off the first character of what is inside.
  int take_spelling(wchar_t& first, Text& rest) {
    if (!take_form(rest)) return REG_EBRACK;
    if (!rest.length) return REG_ECOLLATE;
    int length = read(rest.start, first);
    // A character that runs on into the closing delimiter is refused, or the subtraction below
    // would wrap.
    if (length <= 0 || size_t(length) > rest.length) return REG_EMULTIBYTE;
    rest = {rest.start + length, rest.length - length};
    return 0;
  }

  int take_collating_symbol(int& weight) {
    wchar_t first;
    Text rest;
    if (int error = take_spelling(first, rest)) return error;
    const CollateElement* element = element_spelled(collate_, first, rest.start, rest.length);
    // "[.ch.]" needs a collating element, but "[.a.]" can fall back on the weight of the character
    // itself.
    if (rest.length && !element) return REG_ECOLLATE;
    weight = element ? weight_of(collate_, *element) : weight_of(collate_, first);
    return 0;
  }

  int add_equivalents() {
    wchar_t model;
    Text rest;
    if (int error = take_spelling(model, rest)) return error;
    if (rest.length || !in_range(weight_of(collate_, model))) return REG_ECOLLATE;
    add(weight_of(collate_, model));
    if (!collate_.characters) return 0;
    auto first_weight = [&](unsigned c) { return weight_at(collate_, collate_.characters[c].weights, 0); };
    for (unsigned c = 1; c <= last_character_; ++c)
      if (first_weight(c) == first_weight(model)) add(weight_of(collate_, c));
    return 0;
  }

  int add_class() {
    Text inside;
    if (!take_form(inside)) return REG_EBRACK;
    BoundedText<kMaxClassName> name(inside);
    wctype_t type = name.fits() ? wctype(name) : 0;
    if (!type) return REG_ECTYPE;
    for (unsigned c = 1; c <= last_character_; ++c)
      if (iswctype(c, type)) add(weight_of(collate_, c));
    return 0;
  }

  void add_other_cases() {
    for (unsigned c = 1; c <= last_character_; ++c) {
      if (!holds(weight_of(collate_, c))) continue;
      add(weight_of(collate_, towupper(c)));
      add(weight_of(collate_, towlower(c)));
    }
  }

  const char*& next_;
  uint8_t* const set_;
  const CollateObject& collate_;
  // Declared ahead of the bounds, which are initialised from it.
  const bool by_byte_;
  const int lowest_, highest_;
  const unsigned last_character_;
};

}  // namespace

int compile_bracket(const char*& pattern, uint8_t* set, const CollateObject& collate, int flags) {
  return Bracket(pattern, set, collate).compile(flags);
}

size_t match_weight_set(const char* text, const uint8_t* set, const regex_t& regex,
                        const CollateObject& collate) {
  wchar_t first;
  int length = read_character(collate, text, first);
  if (length <= 0) return 0;
  // An element wins over its first character: where "ch" is one, a set with only "c" does not
  // match there. Its text leaves out that first character, so the length is 1 + 1.
  if (const CollateElement* element = element_starting(collate, first, text + length))
    return holds_weight(set, regex, weight_of(collate, *element)) ? length + strlen(element->text) : 0;
  return holds_weight(set, regex, weight_of(collate, first)) ? length : 0;
}

bool weight_set_may_begin_with(char byte, const uint8_t* set, const regex_t& regex,
                               const CollateObject& collate) {
  const char text[] = {byte, '\0'};
  wchar_t first;
  if (read_character(collate, text, first) < 0) return true;
  auto is_held = [&](const auto& element) { return holds_weight(set, regex, weight_of(collate, element)); };
  // Elements count too, since one that begins with `first` may be in the set when `first` alone is
  // not.
  return is_held(first) || find_element(collate, first, is_held);
}
