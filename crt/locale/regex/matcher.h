// The backtracking matcher.
//
// A repetition takes as much as it can, and gives back only while the rest of the pattern fails. An
// alternation tries every alternative, each with the rest of the pattern, and keeps the match that ends
// farthest. So a match settles the repetitions that led to it, and the search goes back for nothing but the
// alternatives that are still untried. The Outcomes keep the work polynomial in the subject's length.
//
// Repetitions in a row, as in "a.*b.*c", would still multiply their work: each take of the first tries the
// rest at every end that the second can reach. Where nothing but the position decides whether the rest of the
// program can match, the matcher remembers the ends at which it has failed, and a later take stops short of
// them.
//
// The matcher knows nothing of the current locale: the Subject says how characters are read.
#pragma once

#include "locale/regex/choice_stack.h"
#include "locale/regex/outcomes.h"

// Private to the one file that includes this (and to a test), so that the compiler inlines what is used once.
namespace {

// Where the matcher is. An `at` of null: this way has failed.
struct Cursor {
  Step step;
  Position at;
};

// From `step` on, the program fails at every position from `lowest` to `highest`; none while `lowest` lies
// above `highest`. The repetition before the step takes every character from `lowest` up to `highest`, and
// not the one at `highest`.
struct Failures {
  const uint8_t* step;
  Position lowest, highest;
  Position last;  // the last end of the latest take, once it has no choice left: the rest was tried there
};

class Matcher {
 public:
  Matcher(const regex_t& regex, const Subject& subject, bool wants_spans)
      : regex_(regex), subject_(subject), wants_spans_(wants_spans), outcomes_(regex, subject.start) {}

  // 0, REG_NOMATCH or REG_ESPACE.
  int search() {
    for (Position at = subject_.start; (at = next_candidate(at)); at = after_failure(at)) {
      attempt(at);
      if (choices_.overflowed() || outcomes_.refused()) return REG_ESPACE;
      if (best_[0].end) return 0;
      if (!*at) break;
    }
    return REG_NOMATCH;
  }

  void report(regmatch_t* matches, size_t count) const {
    for (size_t group = 0; group < min(count, kSpans); ++group) {
      auto [start, end] = best_[group];
      matches[group] = group && start == end ? regmatch_t{-1, -1}
                                             : regmatch_t{start - subject_.start, end - subject_.start};
    }
  }

  // The choices gone back to: a measure of the work of the search. Between two choices that it leaves the
  // matcher runs through no more steps than the program has, a search that fails goes back to every choice
  // that it leaves, and it makes at most one attempt at each position.
  size_t steps() const { return steps_; }

 private:
  // False when a step plainly cannot match here: a cheap test that saves keeping a choice.
  static bool may_match(Step step, Position at) {
    if (*step.start == kByte) return *at == step.start[1];
    return *step.start != kRun || *at == step.start[2];
  }

  // ---- Where to start ----

  // Null when no match can begin here or later.
  Position next_candidate(Position at) const {
    if (starts_at_lines_) return subject_.next_line_start(at);
    // The map knows nothing of lines that only regexec was told about.
    if (subject_.has_lines() && !(regex_.re_cflags & REG_NEWLINE)) return at;
    const uint8_t* map = regex_.re_first_bytes;
    if (subject_.has_single_bytes())
      while (!(map[*at] | !*at)) ++at;  // one branch for each byte
    else
      while (!map[*at] && *at) at = subject_.next_character(at);
    return map[*at] ? at : nullptr;
  }

  // A leading repetition without bound has already tried every end that a start within its reach would.
  Position after_failure(Position at) const {
    if (leading_repetition_.start)
      return max(subject_.take_bytes(leading_repetition_, at, kUnbounded), at + 1);
    return subject_.next_character(at);
  }

  // It may be inside groups, provided that where they start makes no difference to the rest.
  Step find_leading_repetition() const {
    Step step = {regex_.re_program};
    for (; step.code() == kOpen; step = step.next(regex_))
      if (Step{regex_.re_close[step.group()]}.repetition() != kOnce) return {};
    if (step.maximum() != kUnbounded || !subject_.has_single_bytes() || !subject_.takes_one_byte(step))
      return {};
    return has_references_ ? Step{} : step;
  }

  // ---- Forwards ----

  // A failure leaves the groups as it found them.
  void attempt(Position start) {
    groups_[0].start = start;
    Cursor cursor = {{regex_.re_program}, start};
    do {
      while (cursor.at && cursor.step.code() != kEnd) cursor = advance(cursor.step, cursor.at);
      if (choices_.overflowed() || outcomes_.refused() || (cursor.at && accept(cursor.at))) return;
      cursor = go_back();
    } while (cursor.at);
  }

  // True when no other match can be better.
  bool accept(Position end) {
    if (end > best_[0].end) {
      groups_[0].end = end;
      memcpy(best_, groups_, sizeof best_);
    }
    settled_ = choices_.size();
    return !*end || !wants_spans_;
  }

  [[gnu::always_inline]] Cursor advance(Step step, Position at) {
    switch (step.code()) {
      case kLineStart: return {step.next(regex_), subject_.at_line_start(at) ? at : nullptr};
      case kLineEnd: return {step.next(regex_), subject_.at_line_end(at) ? at : nullptr};
      case kOpen: return open(step, at);
      case kClose: return close(step, at);
      case kAlternative: return choose_alternative(step, at);
      case kEndAlternative: return {{regex_.re_close[step.group()]}, at};
      default:
        if (step.repetition() == kOnce) return {step.next(regex_), take(step, at)};
        return subject_.takes_one_byte(step) ? repeat_bytes(step, at) : repeat(step, at);
    }
  }

  [[gnu::always_inline]] Position take(Step step, Position at) const {
    if (!step.is_reference()) return subject_.take(step, at);
    unsigned group = step.group();
    if (groups_[group].end) return Subject::take_again(step, groups_[group], at);
    return empty_to_references_ >> group & 1 ? at : nullptr;
  }

  Cursor repeat_bytes(Step step, Position at) {
    Step next = step.next(regex_);
    Failures* failures = step.maximum() == kUnbounded ? failures_after(step, next) : nullptr;
    Span ends = {at + step.minimum(), failures ? take_untried(step, at, *failures)
                                               : subject_.take_bytes(step, at, step.maximum())};
    if (!ends.end || ends.end < ends.start) return {};
    if (ends.end > ends.start)
      choices_.push({.kind = Choice::kShorten, .step = next, .span = ends});
    else if (failures)
      failures->last = ends.end;
    return {next, ends.end};
  }

  // Takes of uneven length cannot be retraced, so each leaves a choice.
  [[gnu::noinline]] Cursor repeat(Step step, Position at) {
    Step next = step.next(regex_);
    Failures* failures = step.maximum() == kUnbounded ? failures_after(step, next) : nullptr;
    if (failures) settle(*failures);
    for (unsigned count = 0; count < step.maximum(); ++count) {
      // The take would go on to `highest`, and the rest has failed at each of those ends: the end before
      // them, which the last choice holds, is the longest left.
      if (failures && at >= failures->lowest && at <= failures->highest) {
        if (count <= step.minimum() || choices_.overflowed()) return {};
        failures->last = at = choices_.pop().span.end;
        return {next, at};
      }
      Position end = take(step, at);
      if (!end && count < step.minimum()) return {};
      if (!end || end == at) break;
      if (count >= step.minimum())
        choices_.push({.kind = Choice::kResume, .step = next, .span = {.end = at}});
      at = end;
    }
    if (failures) *failures = {next.start, at + 1, at, at};
    return {next, at};
  }

  Cursor choose_alternative(Step step, Position at) {
    auto first_possible = [at](Step alternative) {
      while (alternative.start && !may_match(alternative.body(), at))
        alternative = alternative.next_alternative();
      return alternative;
    };
    step = first_possible(step);
    if (!step.start) return {};
    if (Step other = first_possible(step.next_alternative()); other.start)
      choices_.push({.kind = Choice::kOtherAlternative, .step = other, .span = {.end = at}});
    return {step.body(), at};
  }

  Step beyond(unsigned group) const { return Step{regex_.re_close[group]}.next(regex_); }

  Cursor open(Step step, Position at) {
    unsigned group = step.group();
    if (Step{regex_.re_close[group]}.minimum() == 0)
      choices_.push(
          {.kind = Choice::kSkipGroup, .group = uint8_t(group), .step = beyond(group), .span = {.end = at}});
    choices_.push({.kind = Choice::kRestore,
                   .group = uint8_t(group),
                   .iterations = iterations_[group],
                   .span = groups_[group]});
    groups_[group].start = at;
    iterations_[group] = 0;
    return {step.next(regex_), at};
  }

  // The end needs no saving: whatever goes back into the group comes through here again.
  Cursor close(Step step, Position at) {
    unsigned group = step.group(), count = iterations_[group] + 1;
    Span& span = groups_[group];
    span.end = at;
    if (span.start == at && count > step.minimum()) return refuse_empty(group);
    if (count == step.maximum()) return {step.next(regex_), at};

    if (auto known = outcomes_.visit({group, count, at, groups_, iterations_, empty_to_references_})) {
      // That match ended no farther than the best, but it still settles the way here.
      if (known == Outcomes::kMatched) settled_ = choices_.size();
      return {};
    }
    choices_.push({.kind = count < step.minimum() ? Choice::kIteration : Choice::kLeaveGroup,
                   .group = uint8_t(group),
                   .iterations = iterations_[group],
                   .span = span});
    span.start = at;
    iterations_[group] = min<unsigned>(count, RE_DUP_MAX);
    return {Step{regex_.re_open[group]}.next(regex_), at};
  }

  // A reference takes the empty string for a group that was left out for being empty, on the way that left it
  // out: the choice that goes on without the iteration carries the mark.
  [[gnu::noinline]] Cursor refuse_empty(unsigned group) {
    if (!has_references_) return {};
    // It was pushed just before this iteration began; for the first, just below the group's kRestore.
    Choice* without = choices_.latest([group](const Choice& choice) {
      return choice.group == group && choice.kind != Choice::kRestore && choice.kind != Choice::kForgetEmpty;
    });
    if (without && without->kind != Choice::kIteration) without->refused_empty = true;
    return {};
  }

  // ---- Backwards ----

  Cursor go_back() {
    for (; !choices_.empty(); ++steps_) {
      Choice& choice = choices_.pop();
      bool settled = choices_.size() < settled_;
      if (settled) settled_ = choices_.size();
      if (Cursor cursor = retry(choice, settled); cursor.at) return cursor;
    }
    return {};
  }

  Cursor retry(Choice& choice, bool settled) {
    Position end = choice.span.end;
    switch (choice.kind) {
      case Choice::kOtherAlternative: return {choice.step, end};
      case Choice::kResume:
        if (settled) return {};
        if (Failures* failures = failures_of(choice.step)) failures->last = end;
        return {choice.step, end};
      case Choice::kShorten: return settled ? Cursor{} : shorten(choice);
      case Choice::kRestore:
        groups_[choice.group] = choice.span;
        iterations_[choice.group] = choice.iterations;
        return {};
      default: return retry_group(choice, settled);
    }
  }

  // The choices of repeated groups, which are fewer.
  [[gnu::noinline]] Cursor retry_group(Choice& choice, bool settled) {
    Position end = choice.span.end;
    if (choice.kind == Choice::kSkipGroup) {
      if (settled) return {};
      mark_empty(choice);
      return {choice.step, end};
    }
    if (choice.kind == Choice::kForgetEmpty) {
      empty_to_references_ &= ~(1u << choice.group);
      return {};
    }

    groups_[choice.group] = choice.span;
    iterations_[choice.group] = choice.iterations;
    if (choice.kind == Choice::kLeaveGroup && !settled) {
      choice.kind = Choice::kIteration;
      choice.refused_empty = mark_empty(choice);
      choices_.keep();
      return {beyond(choice.group), end};
    }
    if (choice.kind == Choice::kIteration && choice.refused_empty)
      empty_to_references_ &= ~(1u << choice.group);
    outcomes_.record(settled ? Outcomes::kMatched : Outcomes::kFailed);
    return {};
  }

  // On the way on without a refused iteration. Gives whether the mark is new; a kSkipGroup then stays, to
  // take it away again.
  bool mark_empty(Choice& choice) {
    unsigned bit = 1u << choice.group;
    if (!choice.refused_empty || empty_to_references_ & bit) return false;
    empty_to_references_ |= bit;
    if (choice.kind == Choice::kSkipGroup) {
      choice.kind = Choice::kForgetEmpty;
      choices_.keep();
    }
    return true;
  }

  Cursor shorten(Choice& choice) {
    Position end = choice.span.end - 1;
    while (end > choice.span.start && !may_match(choice.step, end)) --end;
    choice.span.end = end;
    if (end > choice.span.start)
      choices_.keep();
    else if (Failures* failures = failures_of(choice.step))
      failures->last = end;
    return {choice.step, end};
  }

  // ---- Failures remembered ----

  // Null where the outcome of the rest may depend on more than the position: on the groups that the program
  // refers to, or on the iterations of a group that may hold the repetition.
  Failures* failures_after(Step repetition, Step next) {
    if (repetition.start > repeated_groups_.start && repetition.start < repeated_groups_.end) return nullptr;
    Failures& failures = slot_of(next);
    if (failures.step != next.start) failures = {next.start, nullptr, nullptr, nullptr};
    return &failures;
  }

  // Of a choice that was left by a take which remembers; null when another step has taken its place since.
  Failures* failures_of(Step next) {
    Failures& failures = slot_of(next);
    return failures.step == next.start ? &failures : nullptr;
  }

  Failures& slot_of(Step next) { return failures_[(next.start - regex_.re_program) % count_of(failures_)]; }

  // From the first repeated group's open step to the last one's close; all of the program where there are
  // references.
  Span find_repeated_groups() const {
    if (has_references_) return {nullptr, regex_.re_program + regex_.re_length};
    Span groups = {regex_.re_program + regex_.re_length, nullptr};
    for (unsigned group = 1; group < kSpans && regex_.re_close[group]; ++group) {
      if (Step{regex_.re_close[group]}.repetition() == kOnce) continue;
      groups.start = min(groups.start, regex_.re_open[group]);
      groups.end = max(groups.end, regex_.re_close[group]);
    }
    return groups;
  }

  // No take begins while another has a choice left, so the one before has tried the rest at each of its ends,
  // down to its last, and failed unless there is a match. Those it passed over could not match.
  void settle(Failures& failures) const {
    if (failures.last && !best_[0].end) failures.lowest = failures.last;
    failures.last = nullptr;
  }

  // Takes as `repetition` does, but gives only the longest end at which the rest has not failed yet; null
  // when there is none. The take ends at `highest` whenever it reaches `lowest`, so it need not go on to see
  // that.
  Position take_untried(Step repetition, Position at, Failures& failures) const {
    settle(failures);
    Position end;
    if (at > failures.highest) {
      end = subject_.take_bytes(repetition, at, kUnbounded);
    } else {
      if (at >= failures.lowest) return nullptr;
      end = subject_.take_bytes(repetition, at, failures.lowest - at);
      if (end == failures.lowest) return end - 1;
    }
    failures.lowest = end + 1;
    failures.highest = end;
    return end;
  }

  const regex_t& regex_;
  const Subject subject_;
  const bool wants_spans_;
  const bool has_references_ = any_step(regex_, [](Step step) { return step.is_reference(); });
  const bool starts_at_lines_ = *regex_.re_program == kLineStart;
  const Step leading_repetition_ = find_leading_repetition();
  const Span repeated_groups_ = find_repeated_groups();  // where no failure is remembered

  Span groups_[kSpans] = {}, best_[kSpans] = {};
  uint8_t iterations_[kSpans] = {};   // completed, of each group that is open
  unsigned empty_to_references_ = 0;  // groups left out for being empty, on the way that the search is on
  ChoiceStack choices_;
  // By the step that follows a repetition. Two steps that share a slot take it from each other.
  Failures failures_[16] = {};
  size_t settled_ = 0;  // how many of the oldest choices have led to a match
  size_t steps_ = 0;    // the work done
  Outcomes outcomes_;
};

}  // namespace
