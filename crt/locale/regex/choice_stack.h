// What the matcher can go back to. It grows on the heap, since a long subject leaves many choices open.
#pragma once

#include <stdlib.h>
#include <string.h>

#include "locale/regex/subject.h"

struct Choice {
  enum Kind : uint8_t {
    kResume,            // go on with `step` at `span.end`
    kShorten,           // the same, at each position from before `span.end` down to `span.start`
    kOtherAlternative,  // try the kAlternative `step` at `span.end`
    kSkipGroup,         // go on with `step`, the one beyond `group`, at `span.end`, where it opened
    kRestore,           // `group` held `span` and `iterations`
    kIteration,         // the same, at the close of an iteration after which there was no other way on
    kLeaveGroup,        // a kIteration after which the step beyond the group is yet to be tried
    kForgetEmpty,       // `group` has been marked as empty to a reference, and is no longer
  };

  Kind kind;
  uint8_t group, iterations;
  // Of a kSkipGroup or kLeaveGroup: the iteration that it goes on without was refused for being empty. Of a
  // kIteration: the way on after the group marked it.
  bool refused_empty;
  Step step;
  Span span;
};
static_assert(sizeof(Choice) == 16);

class ChoiceStack {
 public:
  ChoiceStack() = default;
  ChoiceStack(const ChoiceStack&) = delete;
  ~ChoiceStack() {
    if (bottom_ != first_) free(bottom_);
  }

  size_t size() const { return top_ - bottom_; }
  bool empty() const { return top_ == bottom_; }
  // A choice has been lost for want of memory.
  bool overflowed() const { return overflowed_; }

  [[gnu::always_inline]] void push(const Choice& choice) {
    if (top_ != limit_ || grow()) *top_++ = choice;
  }

  // The choice stays valid until the next push, and `keep` puts it back.
  Choice& pop() { return *--top_; }
  void keep() { ++top_; }

  // The latest choice for which `test` holds; null when none does.
  template <class Test>
  Choice* latest(Test test) {
    for (Choice* choice = top_; choice != bottom_;)
      if (test(*--choice)) return choice;
    return nullptr;
  }

 private:
  [[gnu::cold, gnu::noinline]] bool grow() {
    size_t count = size();
    void* larger = nullptr;
    if (!overflowed_ && count < SIZE_MAX / 2 / sizeof(Choice)) larger = malloc(2 * count * sizeof(Choice));
    overflowed_ = !larger;
    if (overflowed_) return false;
    memcpy(larger, bottom_, count * sizeof(Choice));
    if (bottom_ != first_) free(bottom_);
    bottom_ = static_cast<Choice*>(larger);
    top_ = bottom_ + count;
    limit_ = top_ + count;
    return true;
  }

  Choice first_[64];
  Choice *bottom_ = first_, *top_ = first_, *limit_ = first_ + count_of(first_);
  bool overflowed_ = false;
};
