// Bracket expressions. A set holds bytes where the locale collates by byte, and else collation weights.
#pragma once

#include "locale/regex/program.h"

inline bool collates_by_byte(const CollateObject& collate) {
  return !collate.characters && collate.max_character - collate.min_character <= 0xFF;
}

// `pattern` is just past the "[", and moves past the "]". `set` starts empty. Gives 0 or an error code.
int compile_bracket(const char*& pattern, uint8_t* set, const CollateObject& collate, int flags);

// The length of the collating element at `text` when the weight set holds it, else 0.
size_t match_weight_set(const char* text, const uint8_t* set, const regex_t& regex,
                        const CollateObject& collate);

// May be true in vain for a byte that begins a longer character.
bool weight_set_may_begin_with(char byte, const uint8_t* set, const regex_t& regex,
                               const CollateObject& collate);
