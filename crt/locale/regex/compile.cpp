// Turns a basic or extended pattern into a program, in one pass and a token at a time.
#include <ctype.h>
#include <limits.h>
#include <stdlib.h>

#include "format/strings.h"
#include "locale/regex/bracket.h"
#include "locale/regex/methods.h"

namespace {

// A run's count takes one byte in the program, and the distance to the next alternative two, which
// sets these limits.
constexpr size_t kFirstCapacity = 128, kMaxRun = 255, kMaxAlternativeDistance = 0xFFFF;
constexpr size_t kTokenRoom = 2 + 2 * MB_LEN_MAX;  // the most that a token but a bracket expression adds
constexpr size_t kNowhere = -1;

struct Interval {
  unsigned minimum, maximum;
  bool is_valid() const { return maximum && minimum <= maximum && maximum <= RE_DUP_MAX; }
};

// A value too large for an interval stays too large.
bool take_number(const char*& text, unsigned& value) {
  auto at_digit = [&] { return *text >= '0' && *text <= '9'; };
  if (!at_digit()) return false;
  for (value = 0; at_digit(); ++text) value = min(value * 10 + (*text - '0'), RE_DUP_MAX + 1u);
  return true;
}

// `text` is just past the opening brace, and moves past the closing one. Gives 0 or an error code.
int take_interval(const char*& text, const char* closing, Interval& interval) {
  if (!take_number(text, interval.minimum)) return REG_BADBR;
  interval.maximum = interval.minimum;
  bool has_comma = *text == ',';
  // "{2}" gives 2 and 2, "{2,5}" gives 2 and 5, and "{2,}" runs up to RE_DUP_MAX. The comma is
  // passed even when no number follows.
  if (has_comma && !take_number(++text, interval.maximum)) interval.maximum = RE_DUP_MAX;
  if (strncmp(text, closing, strlen(closing))) return has_comma ? REG_EBRACE : REG_BADBR;
  text += strlen(closing);
  return interval.is_valid() ? 0 : REG_BADBR;
}

// Functions that give an int give 0 or an error code. Places in the program are offsets, since it moves.
class Compiler {
 public:
  Compiler(regex_t& regex, const char* pattern, const CollateObject& collate)
      : regex_(regex), collate_(collate), flags_(regex.re_cflags), pattern_(pattern), next_(pattern) {}
  Compiler(const Compiler&) = delete;
  // Frees a half-built program after an error. After success `program_` holds the null that
  // translate() swapped in.
  ~Compiler() { free(program_); }

  int compile() {
    int error = translate();
    if (error) regex_.re_error_offset = token_ - pattern_;
    return error;
  }

 private:
  // The whole pattern, or a group that is open.
  struct Level {
    unsigned group = 0;
    size_t start = 0;
    size_t alternative = kNowhere;  // the latest kAlternative
    const char* dollar = nullptr;   // the anchor that has ended this alternative
  };

  // Each pass makes room, then reads one token and emits its step at once; later tokens change
  // earlier steps through insert() and erase(). The pass that finds the end has made room too,
  // which kEnd needs.
  int translate() {
    for (;;) {
      token_ = next_;
      if (!make_room(kTokenRoom)) return REG_ESPACE;
      if (!*next_) break;
      if (int error = flags_ & REG_EXTENDED ? extended_token() : basic_token()) return error;
    }
    if (depth_) return REG_EPAREN;
    closes_[0] = length_;
    emit(kEnd);

    // Addresses can be taken only now, when nothing more will move the program.
    for (unsigned group = 0; group <= groups_; ++group) {
      regex_.re_open[group] = program_ + opens_[group];
      regex_.re_close[group] = program_ + closes_[group];
    }
    swap(regex_.re_program, program_);
    regex_.re_length = length_;
    if (!(flags_ & REG_NOSUB)) regex_.re_nsub = groups_;
    find_first_bytes(regex_, collate_);
    return 0;
  }

  // ---- Tokens ----

  int basic_token() {
    // Elsewhere "^" and "$" are ordinary characters here, as is a "*" with nothing to repeat, so
    // "*a" matches a star and an a.
    char c = *next_++;
    if (c == '^' && length_ == 0) return anchor(kLineStart);
    if (c == '$' && !*next_) return anchor(kLineEnd);
    if (c == '*' && has_item()) return repeat(kAnyNumber);
    if (c == '\\' && *next_) {
      c = *next_++;
      if (c == '(') return open_group();
      if (c == ')') return close_group();
      if (c == '{') return basic_interval();
      if (c >= '1' && c <= '9') return reference(c - '0');
    }
    return common_token();
  }

  int extended_token() {
    char c = *next_++;
    if (c == ')') return close_group();
    if (c == '|' && separates_alternatives()) return next_alternative();
    if (c == '*' || c == '+' || c == '?')
      return has_item() ? repeat(c == '*' ? kAnyNumber : c == '+' ? kOneOrMore : kOptional) : REG_BADRPT;
    // Text that is no valid interval, such as "{x" or "{3,2}", leaves the brace an ordinary
    // character; a valid one with nothing to repeat is an error.
    if (Interval interval; c == '{' && take_interval(next_, "}", interval) == 0)
      return has_item() ? repeat(interval) : REG_BADBR;

    // An ordinary token after "$" ends up here, so "a$b" fails with the error offset on the
    // dollar, while "a$|b" and "(a$)b" pass.
    if (level().dollar) {
      token_ = level().dollar;
      return REG_EDOLLARPOS;
    }
    if (c == '(') return open_group();
    if (c == '^') return anchor(kLineStart);
    if (c != '$') return common_token();
    level().dollar = token_;
    return anchor(kLineEnd);
  }

  // Reads the token afresh, as one that means the same in both kinds of pattern.
  int common_token() {
    // Undoes what the caller has read beyond the first character, such as a failed interval.
    next_ = token_ + 1;
    switch (*token_) {
      case '.': return item(multibyte_ ? kAnyCharacter : flags_ & REG_NEWLINE ? kAnyByteInLine : kAnyByte);
      case '[': return bracket();
      case '\\': return *next_ ? literal(next_) : REG_EESCAPE;
      default: return literal(token_);
    }
  }

  int anchor(Code code) {
    // Keeps a repetition from applying to the anchor or to the step before it.
    item_ = kNowhere;
    emit(code);
    return 0;
  }

  int bracket() {
    bool by_byte = collates_by_byte(collate_);
    size_t size = by_byte ? kByteSetSize : weight_set_size(regex_);
    // A set can need more than kTokenRoom. `set` must be taken after this call, which may move the
    // program.
    if (!make_room(1 + size)) return REG_ESPACE;
    item(by_byte ? kByteSet : kWeightSet);
    uint8_t* set = program_ + length_;
    fill_bytes(set, 0, size);
    length_ += size;
    return compile_bracket(next_, set, collate_, flags_);
  }

  int reference(unsigned group) {
    // 0 marks a group not closed yet, so "\(a\1\)" and a reference ahead of its group are refused.
    if (!closes_[group]) return REG_ESUBREG;
    return item(!(flags_ & REG_ICASE) ? kReference
                : multibyte_          ? kWideFoldedReference
                                      : kFoldedReference,
                group);
  }

  // ---- Literals ----

  int literal(const char* text) {
    wchar_t wide;
    int length = multibyte_ ? mbtowc(&wide, text, min(_mb_cur_max, MB_LEN_MAX)) : 1;
    if (length <= 0) return REG_EMULTIBYTE;
    next_ = text + length;
    if (length == 1) return literal_byte(*text);

    char other[MB_LEN_MAX];
    bool either = false;
    if (flags_ & REG_ICASE) {
      wint_t other_case = towupper(wide) != wide ? towupper(wide) : towlower(wide);
      // One length serves both cases, so a case that encodes to another length is left out. In
      // UTF-8, a small e acute becomes the code, 2, C3 A9, C3 89.
      either = other_case != wide && wctomb(other, other_case) == length;
    }
    item(either ? kEitherCharacter : kCharacter, length);
    emit_bytes(text, length);
    if (either) emit_bytes(other, length);
    return 0;
  }

  // Joins the byte to the literal before it where it can.
  int literal_byte(uint8_t byte) {
    // "abc" grows from kByte a to kRun 2 a b, then kRun 3 a b c. The code byte also holds the
    // repetition, so a repeated byte differs from single_code() and is not joined.
    if (has_item() && program_[item_] == single_code()) {
      insert(item_ + 1, 1);
      program_[item_] = run_code();
      program_[item_ + 1] = 1;
    }
    if (has_item() && program_[item_] == run_code() && program_[item_ + 1] < kMaxRun)
      ++program_[item_ + 1];
    else
      item(single_code());
    if (flags_ & REG_ICASE)
      emit(_toupptbl[byte], _tolowtbl[byte]);
    else
      emit(byte);
    return 0;
  }

  // Makes the last byte of a run an item of its own.
  void split_run() {
    // "abc*" turns kRun 3 a b c into kRun 2 a b and kByte c, so that the star takes only c. With
    // REG_ICASE each byte is stored as a pair, hence the 2.
    if (program_[item_] != run_code()) return;
    --program_[item_ + 1];
    item_ = length_ - (flags_ & REG_ICASE ? 2 : 1);
    insert(item_, 1);
    program_[item_] = single_code();
  }

  Code single_code() const { return flags_ & REG_ICASE ? kEitherByte : kByte; }
  Code run_code() const { return flags_ & REG_ICASE ? kEitherRun : kRun; }

  // ---- Repetitions ----

  Repetition item_repetition() const { return Step{program_ + item_}.repetition(); }

  // Of two repetitions the one with the higher value stays.
  int repeat(Repetition repetition) {
    split_run();
    // The interval's operands go with it. This relies on kInterval ranking below each repetition
    // passed in, or max() would keep it without its operands.
    if (item_repetition() == kInterval) erase(item_ + 1, kIntervalSize);
    program_[item_] = (program_[item_] & kCodeMask) | max(item_repetition(), repetition);
    return 0;
  }

  int repeat(Interval interval) {
    if (item_repetition() > kInterval) return 0;
    split_run();
    if (item_repetition() == kOnce) insert(item_ + 1, kIntervalSize);
    program_[item_] |= kInterval;
    program_[item_ + 1] = interval.minimum;
    // "{2,5}" is stored as 2 and 3: the required count, then how many more are allowed.
    program_[item_ + 2] = interval.maximum - interval.minimum;
    return 0;
  }

  int basic_interval() {
    // "\{" with nothing to repeat stands for a backslash and a brace; literal_byte gives 0, so
    // both are added.
    if (!has_item()) return literal_byte('\\') ?: literal_byte('{');
    if (item_repetition() != kOnce) return REG_BADBR;
    Interval interval;
    if (int error = take_interval(next_, "\\}", interval)) return error;
    return *next_ == '*' ? REG_BADBR : repeat(interval);
  }

  // ---- Groups and alternatives ----

  Level& level() { return levels_[depth_]; }

  int open_group() {
    // `depth_` cannot pass `groups_`, so this one limit guards the array of levels as well as
    // those of groups.
    if (groups_ == _REG_MAX_GROUPS) return REG_EPAREN;
    opens_[++groups_] = length_;
    emit(kOpen, groups_);
    levels_[++depth_] = {groups_, length_};
    item_ = kNowhere;
    return 0;
  }

  int close_group() {
    if (!depth_) return REG_EPAREN;
    unsigned group = levels_[depth_--].group;
    closes_[group] = length_;
    // The close is the item, so a repetition of the group is recorded on its kClose step.
    return item(kClose, group);
  }

  // A "|" with nothing on one side is an ordinary character.
  bool separates_alternatives() const {
    if (token_ == pattern_ || !*next_ || *next_ == ')') return false;
    return has_item() || token_[-1] == '^' || token_[-1] == '$';
  }

  int next_alternative() {
    Level& current = level();
    // The first "|" of a level puts a kAlternative in front of what is already there; for later
    // ones it was emitted by the "|" before.
    if (current.alternative == kNowhere) {
      current.alternative = current.start;
      insert(current.start, kAlternativeSize);
      program_[current.start] = kAlternative;
      // Every later group lies within this level, and is closed.
      for (unsigned group = current.group + 1; group <= groups_; ++group) {
        opens_[group] += kAlternativeSize;
        closes_[group] += kAlternativeSize;
      }
    }
    emit(kEndAlternative, current.group);
    // Counted from the kAlternative itself, so it stays right when an outer level's insert moves
    // the whole group. The last alternative keeps 0.
    size_t distance = length_ - current.alternative;
    if (distance > kMaxAlternativeDistance) return REG_ESPACE;
    program_[current.alternative + 1] = distance >> 8;
    program_[current.alternative + 2] = distance;
    current.alternative = length_;
    current.dollar = nullptr;
    emit(kAlternative, 0, 0);
    item_ = kNowhere;
    return 0;
  }

  // ---- The program. Room is made before each token. ----

  bool make_room(size_t size) {
    if (capacity_ - length_ >= size) return true;
    size_t capacity = max(2 * capacity_, round_up(length_ + size, kFirstCapacity));
    void* larger = program_ ? realloc(program_, capacity) : malloc(capacity);
    // After a failed realloc the old block still belongs to `program_`, and the destructor frees
    // it.
    if (!larger) return false;
    program_ = static_cast<uint8_t*>(larger);
    capacity_ = capacity;
    return true;
  }

  template <class... Bytes>
  void emit(Bytes... bytes) {
    ((program_[length_++] = bytes), ...);
  }

  void emit_bytes(const char* bytes, size_t count) {
    while (count--) emit(*bytes++);
  }

  // Starts a step that a repetition can apply to.
  template <class... Operands>
  int item(Code code, Operands... operands) {
    item_ = length_;
    emit(code, operands...);
    return 0;
  }

  bool has_item() const { return item_ != kNowhere; }

  // Leaves the gap for the caller to fill, and corrects no recorded offsets; only next_alternative
  // inserts ahead of closed groups, and it moves theirs itself.
  void insert(size_t place, size_t count) {
    memmove(program_ + place + count, program_ + place, length_ - place);
    length_ += count;
  }

  void erase(size_t place, size_t count) {
    length_ -= count;
    memmove(program_ + place, program_ + place + count, length_ - place);
  }

  regex_t& regex_;
  const CollateObject& collate_;
  const int flags_;
  const bool multibyte_ = _mb_cur_max > 1;
  const char *const pattern_, *next_, *token_;

  uint8_t* program_ = nullptr;
  size_t length_ = 0, capacity_ = 0;
  size_t item_ = kNowhere;  // the last step, when it can be repeated

  unsigned groups_ = 0, depth_ = 0;
  Level levels_[_REG_MAX_GROUPS + 1];
  size_t opens_[_REG_MAX_GROUPS + 1] = {}, closes_[_REG_MAX_GROUPS + 1] = {};  // a close of 0: not yet
};

}  // namespace

int c_regcomp(const CollateObject* collate, regex_t* regex, const char* pattern, int flags) {
  *regex = {.re_cflags = flags, .re_min_weight = collate->min_weight, .re_max_weight = collate->max_weight};
  // The assignment above does not free a program that `regex` still holds, so an earlier one must
  // have gone through c_regfree. After an error re_program stays null.
  return Compiler(*regex, pattern, *collate).compile();
}

void c_regfree(const CollateObject*, regex_t* regex) {
  // re_open and re_close point into this block too, and end with it. The null lets a second call
  // do nothing.
  free(regex->re_program);
  regex->re_program = nullptr;
}
