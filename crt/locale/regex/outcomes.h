// Keeps the search polynomial in the length of the subject, whatever the pattern.
//
// Where a repeated group ends an iteration and may go round again or leave, what can follow depends on the
// position and on little else: how many iterations this group and those around it have made, as far as
// their bounds tell such counts apart; which of those around it began their iteration here, since an empty
// iteration may be refused; and what the groups that the pattern refers to hold. Once the way on from such a
// state has been explored, another visit learns its outcome at once. A failure fails again; a match ends no
// farther than the best one found, so it only settles the choices that led to it. Loops go through these
// states, so each stretch of the program between two of them is run a bounded number of times from each
// state, and a pattern with k groups that are referred to has at most a polynomial number of states in n:
// n positions times n^2k spans, times constants.
//
// The table is set up only when the search is seen to go over its ground again.
#pragma once

#include <stdlib.h>
#include <string.h>

#include "locale/regex/subject.h"

constexpr size_t kSpans = _REG_MAX_GROUPS + 1;

// What the matcher knows at the end of an iteration of `group`, at `at`, which makes `count` iterations.
struct GroupEnd {
  unsigned group, count;
  Position at;
  const Span* groups;
  const uint8_t* iterations;  // completed, of each group that is open
  unsigned marks;             // groups that are empty to a reference
};

class Outcomes {
 public:
  enum Outcome : uint8_t { kUnknown, kFailed, kMatched };
  static constexpr uint32_t kNoEntry = UINT32_MAX;

  Outcomes(const regex_t& regex, Position subject) : regex_(regex), subject_(subject) {}
  Outcomes(const Outcomes&) = delete;
  // Most searches never set the table up, and need not pay for the calls.
  ~Outcomes() {
    if (!entries_) return;
    free(slots_);
    free(entries_);
    free(pending_);
  }

  // The table has lacked memory, or room in its indexes, for what the search needed: the matcher gives up.
  bool refused() const { return refused_; }

  // Gives what is known of the way on from here. When that is nothing, the caller leaves a choice and later
  // records how it turned out: choices are gone back to in the reverse order of their visits.
  Outcome visit(const GroupEnd& end) {
    uint32_t entry = kNoEntry;
    if (slots_ || (!declined_ && ++visits_ > kPatience + 2 * size_t(end.at - subject_) && set_up())) {
      uint32_t key[kMaxKeyWords];
      make_key(end, key);
      entry = *find(key);
      if (entry == kNoEntry) entry = add(key);
      if (entry != kNoEntry && entry_at(entry)[key_words_] != kUnknown)
        return Outcome(entry_at(entry)[key_words_]);
    }
    // Until the table is set up, the count alone keeps the pairs.
    if (pending_count_ < pending_room_ || (slots_ && grow_pending())) pending_[pending_count_] = entry;
    ++pending_count_;
    return kUnknown;
  }

  // For the latest visit that has not been recorded.
  void record(Outcome outcome) {
    if (--pending_count_ >= pending_room_) return;
    if (uint32_t entry = pending_[pending_count_]; entry != kNoEntry) entry_at(entry)[key_words_] = outcome;
  }

 private:
  static constexpr size_t kPatience = 256, kFirstSlots = 1024;
  // The position; the group, its count, which groups began here and the marks; the counts of the groups
  // around it, a byte each; then the start and end of each group that is referred to.
  static constexpr size_t kFixedWords = 4, kMaxKeyWords = kFixedWords + 2 * _REG_MAX_GROUPS;
  static constexpr uint32_t kNull = UINT32_MAX;  // a span's edge that has not been set

  // Counts that the bounds of a group do not tell apart are the same to it.
  uint8_t count_class(unsigned group, unsigned count) const {
    Step closing = {regex_.re_close[group]};
    return closing.repetition() == kInterval ? count : min(count, closing.minimum());
  }

  uint32_t offset(Position at) const { return at ? at - subject_ : kNull; }

  void make_key(const GroupEnd& end, uint32_t* key) const {
    unsigned began_here = 0, around = enclosing_[end.group];
    uint8_t counts[8] = {};
    for (unsigned group = 1; group < end.group; ++group) {
      if (!(around >> group & 1)) continue;
      began_here |= (end.groups[group].start == end.at) << group;
      counts[group - 1] = count_class(group, end.iterations[group]);
    }
    key[0] = offset(end.at);
    key[1] =
        end.group | count_class(end.group, end.count) << 4 | began_here << 12 | (end.marks & referred_) << 22;
    memcpy(key + 2, counts, sizeof counts);
    uint32_t* next = key + kFixedWords;
    for (unsigned group = 1; group < kSpans; ++group) {
      if (!(referred_ >> group & 1)) continue;
      *next++ = offset(end.groups[group].start);
      *next++ = offset(end.groups[group].end);
    }
  }

  // Without memory the search would go on, for as long as a matcher without the table takes, which grows
  // exponentially with some patterns: the table refuses, and the matcher gives up.
  [[gnu::cold]] bool set_up() {
    declined_ = true;
    for (unsigned group = 1; group < kSpans; ++group) {
      if (!regex_.re_close[group]) continue;
      for (unsigned outer = 1; outer < group; ++outer)
        enclosing_[group] |= (regex_.re_close[outer] > regex_.re_close[group]) << outer;
    }
    any_step(regex_, [this](Step step) {
      if (step.is_reference()) referred_ |= 1 << step.group();
      return false;
    });
    key_words_ = kFixedWords + 2 * __builtin_popcount(referred_);
    return grow() && grow_pending();
  }

  // Visits made before the table was set up have no entry.
  bool grow_pending() {
    size_t room = max(2 * pending_room_, max<size_t>(kFirstSlots, 2 * pending_count_));
    if (refused_ || room > SIZE_MAX / sizeof *pending_) return refuse();
    auto* pending = static_cast<uint32_t*>(realloc(pending_, room * sizeof *pending_));
    if (!pending) return refuse();
    for (size_t i = pending_room_; i < room; ++i) pending[i] = kNoEntry;
    pending_ = pending;
    pending_room_ = room;
    return true;
  }

  uint32_t* entry_at(uint32_t entry) const { return entries_ + entry * (key_words_ + 1); }

  uint32_t hash(const uint32_t* key) const {
    uint32_t hash = 0x811C9DC5;
    for (size_t i = 0; i < key_words_; ++i) hash = (hash ^ key[i]) * 0x01000193;
    return hash ^ hash >> 15;
  }

  // The slot of the key's entry, or the empty slot where it would go.
  uint32_t* find(const uint32_t* key) const {
    for (uint32_t index = hash(key);; ++index) {
      uint32_t* slot = &slots_[index & (slot_count_ - 1)];
      if (*slot == kNoEntry || !memcmp(entry_at(*slot), key, key_words_ * sizeof *key)) return slot;
    }
  }

  // Gives the new entry, or kNoEntry when there is no room for it.
  uint32_t add(const uint32_t* key) {
    if (2 * (entry_count_ + 1) > slot_count_ && !grow()) return kNoEntry;
    uint32_t entry = entry_count_++;
    memcpy(entry_at(entry), key, key_words_ * sizeof *key);
    entry_at(entry)[key_words_] = kUnknown;
    *find(key) = entry;
    return entry;
  }

  // Doubles the room, keeping the table at most half full.
  bool grow() {
    size_t slot_count = slot_count_ ? 2 * slot_count_ : kFirstSlots,
           stride = (key_words_ + 1) * sizeof(uint32_t);
    if (refused_ || slot_count > UINT32_MAX / 2 / stride) return refuse();
    auto* slots = static_cast<uint32_t*>(malloc(slot_count * sizeof(uint32_t)));
    auto* entries = static_cast<uint32_t*>(realloc(entries_, slot_count / 2 * stride));
    if (entries) entries_ = entries;
    if (!slots || !entries) {
      free(slots);
      return refuse();
    }
    memset(slots, 0xFF, slot_count * sizeof(uint32_t));
    free(slots_);
    slots_ = slots;
    slot_count_ = slot_count;
    for (uint32_t entry = 0; entry < entry_count_; ++entry) *find(entry_at(entry)) = entry;
    return true;
  }

  // A heap that has refused once is not asked again before the matcher gives up: each visit would ask it.
  bool refuse() {
    refused_ = true;
    return false;
  }

  const regex_t& regex_;
  const Position subject_;
  uint32_t* slots_ = nullptr;    // entries by hash; kNoEntry where there is none
  uint32_t* entries_ = nullptr;  // each a key and an Outcome
  uint32_t* pending_ = nullptr;  // the entry of each visit that awaits its outcome, oldest first
  size_t slot_count_ = 0, entry_count_ = 0, key_words_ = 0, visits_ = 0, pending_count_ = 0,
         pending_room_ = 0;
  unsigned enclosing_[kSpans] = {}, referred_ = 0;
  bool declined_ = false, refused_ = false;
};
