// Keeps patterns such as (a*)*b from taking exponential time.
//
// Where a group of unbounded repetition ends an iteration that is not empty, what can follow depends on
// nothing but the group and the position, unless the pattern refers to groups or counts their iterations. So
// it need be explored only once. The table is set up when the search is seen to go over its ground again.
#pragma once

#include <stdlib.h>
#include <string.h>

#include "locale/regex/subject.h"

class Outcomes {
 public:
  Outcomes(const regex_t& regex, Position subject) : regex_(regex), subject_(subject) {}
  Outcomes(const Outcomes&) = delete;
  ~Outcomes() {
    if (table_) free(table_);
  }

  enum Outcome { kUnknown, kFailed, kMatched };

  Outcome visit(unsigned group, Position at) {
    size_t offset = at - subject_;
    if (table_) return Outcome(table_[offset] >> kBits * group & ((1 << kBits) - 1));
    if (!declined_ && ++visits_ > kPatience + 2 * offset) set_up();
    return kUnknown;
  }

  void record(unsigned group, Position at, Outcome outcome) {
    if (table_) table_[at - subject_] |= outcome << kBits * group;
  }

 private:
  static constexpr unsigned kBits = 2, kPatience = 256;

  // Without memory the search is only slower.
  [[gnu::cold]] void set_up() {
    declined_ = true;
    auto looks_back = [](Step step) {
      return step.is_reference() || (step.code() == kClose && step.repetition() == kInterval);
    };
    if (any_step(regex_, looks_back)) return;
    size_t positions = strlen(reinterpret_cast<const char*>(subject_)) + 1;
    table_ = static_cast<uint32_t*>(calloc(positions, sizeof *table_));
  }

  const regex_t& regex_;
  const Position subject_;
  uint32_t* table_ = nullptr;  // for each position, the outcome of each group
  size_t visits_ = 0;
  bool declined_ = false;
};
