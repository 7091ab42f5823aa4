#include "io/open_options.h"

#include <ctype.h>
#include <string.h>

#include "core/anchor.h"
#include "core/lock.h"
#include "io/memory_file.h"
#include "io/sys_path.h"

namespace {

constexpr unsigned kLargestRecord = 32760, kLargestVariableRecord = 32756;

// Each `take` moves past what it asks for if that comes next, and says whether it did.
class Scanner {
 public:
  explicit Scanner(const char* text) : next_(text) {}

  const char* rest() const { return next_; }
  bool at_end() const { return !*next_; }

  bool take_space() {
    const char* start = next_;
    while (isspace(*next_)) ++next_;
    return next_ != start;
  }

  bool take(char c) {
    if (*next_ != c) return false;
    ++next_;
    return true;
  }

  // With the white space around it.
  bool take_mark(char c) {
    take_space();
    if (!take(c)) return false;
    take_space();
    return true;
  }

  // In either case.
  bool take_word(const char* word) {
    size_t length = strlen(word);
    if (strnicmp(next_, word, length) != 0) return false;
    next_ += length;
    return true;
  }

  bool take_number(unsigned& number) {
    const char* start = next_;
    number = strtoul(start, const_cast<char**>(&next_), 10);
    return next_ != start;
  }

 private:
  const char* next_;
};

// ---- Mode strings ----

bool parse_access(Scanner& text, _StreamMode& mode) {
  text.take_space();
  mode.access = text.take('r') ? kModeRead : text.take('w') ? kModeWrite : text.take('a') ? kModeAppend : 0u;
  if (!mode.access) return false;
  mode.text = !text.take('b');
  if (text.take('+')) mode.access |= kModeUpdate;
  if (mode.text) mode.text = !text.take('b');
  return true;
}

bool parse_keyword(Scanner& text, _StreamMode& mode) {
  if (text.take_word("blksize")) {
    mode.defaults &= ~kDefaultBlockSize;
    return text.take_mark('=') && text.take_number(mode.block_size);
  }
  if (text.take_word("lrecl")) {
    mode.defaults &= ~kDefaultRecordLength;
    return text.take_mark('=') && text.take_number(mode.record_length);
  }
  if (text.take_word("recfm")) {
    mode.defaults &= ~kDefaultRecordFormat;
    if (!text.take_mark('=')) return false;
    mode.variable_records = text.take_word("v");
    if (!mode.variable_records && !text.take_word("f")) return false;
    text.take_word("b");
    return true;
  }
  mode.kind = StreamKind::kMemory;
  return text.take_word("type") && text.take_mark('=') && text.take_word("memory");
}

bool parse_keywords(Scanner& text, _StreamMode& mode) {
  for (;;) {
    bool separated = text.take_space();
    if (text.at_end()) return true;
    if (!(text.take_mark(',') || separated) || !parse_keyword(text, mode)) return false;
  }
}

// ---- DD: names. The functions that give an int give an errno value, or 0. ----

// A size of 0 keeps the default.
int parse_size(Scanner& text, _DDOptions& options, StreamFlags2 which) {
  unsigned size;
  if (!text.take_mark('(') || !text.take_number(size)) return ERT_BADNAME;
  if (size > kLargestRecord) return ERT_BIGSIZE;
  bool is_block = which == kDefaultBlockSize;
  if (is_block ? size < options.record_length
               : !(options.defaults & kDefaultBlockSize) && size > options.block_size)
    return ERT_BLKLRECL;
  if (size == 0) return 0;
  (is_block ? options.block_size : options.record_length) = size;
  options.defaults &= ~which;
  return 0;
}

int parse_switch(Scanner& text, bool& setting) {
  if (!text.take_mark('(')) return ERT_BADNAME;
  if (text.take_word("n")) return 0;
  setting = true;
  return text.take_word("y") ? 0 : ERT_BADNAME;
}

int parse_share(Scanner& text, unsigned& share) {
  if (!text.take_mark('(')) return ERT_BADNAME;
  share = text.take_word("none")   ? HOST_DENY_READ_WRITE
          : text.take_word("read") ? HOST_DENY_WRITE
          : text.take_word("all")  ? HOST_DENY_NONE
                                   : 0;
  return share ? 0 : ERT_BADNAME;
}

// Up to the closing parenthesis.
int parse_option(Scanner& text, _DDOptions& options) {
  if (text.take_word("blksize")) return parse_size(text, options, kDefaultBlockSize);
  if (text.take_word("lrecl")) return parse_size(text, options, kDefaultRecordLength);
  if (text.take_word("memory")) return parse_switch(text, options.memory);
  if (text.take_word("writethru")) return parse_switch(text, options.write_through);
  if (text.take_word("share")) return parse_share(text, options.share);
  return ERT_BADNAME;
}

int parse_option_list(Scanner& text, _DDOptions& options) {
  do {
    if (int error = parse_option(text, options)) return error;
    if (!text.take_mark(')')) return ERT_BADNAME;
  } while (text.take_mark(','));
  return text.at_end() ? 0 : ERT_BADNAME;
}

size_t without_trailing_space(const char* text, size_t length) {
  while (length && isspace(text[length - 1])) --length;
  return length;
}

int copy_name(char*& copy, const char* name, size_t length) {
  copy = static_cast<char*>(malloc(length + 1));
  if (!copy) return ERT_NOMEM;
  memcpy(copy, name, length);
  copy[length] = '\0';
  return 0;
}

int parse_definition(Scanner text, _DDOptions& options, bool with_options) {
  text.take_space();
  bool quoted = text.take('"');
  const char* name = text.rest();
  size_t length = strcspn(name, quoted ? "\"" : ",");
  text = Scanner(name + length);
  if (quoted && !text.take_mark('"')) return ERT_BADNAME;
  if (!text.at_end() && !text.take_mark(',')) return ERT_BADNAME;
  if (!quoted) length = without_trailing_space(name, length);
  if (length == 0) return ERT_BADNAME;
  if (int error = copy_name(options.file_name, name, length)) return error;
  return with_options && !text.at_end() ? parse_option_list(text, options) : 0;
}

bool is_taken(const char* name) {
  ScopedLock lock(anchor.file_name_lock, "_parse_ddname");
  return (lock ? look_up_file(name) : _SysFileExist(name)) == HOST_OK;
}

// Blanks that end a plain name are dropped, unless a file has them: that file, and no other, is the one
// named.
size_t plain_name_length(const char* name) {
  size_t length = strlen(name), trimmed = without_trailing_space(name, length);
  return trimmed == length || is_taken(name) ? length : trimmed;
}

int resolve(const char* name, _DDOptions& options, bool with_options) {
  if (!Scanner(name).take_word("dd:")) {
    // Blanks alone name no file: the empty name is that of the unnamed temporary memory file.
    size_t length = plain_name_length(name);
    return length ? copy_name(options.file_name, name, length) : ERT_BADNAME;
  }
  if (int error = copy_name(options.dd_name, name, strlen(name))) return error;
  const char* definition = getenv(name);
  return definition ? parse_definition(Scanner(definition), options, with_options) : ERT_BADNAME;
}

}  // namespace

int _parse_fopen_mode(const char* string, _StreamMode* mode) {
  *mode = {};
  Scanner text(string);
  if (!parse_access(text, *mode) || !parse_keywords(text, *mode)) return fail(ERT_BADMODE, 1);

  unsigned limit = mode->variable_records ? kLargestVariableRecord : kLargestRecord;
  if (mode->block_size > limit || mode->record_length > limit) return fail(ERT_BIGSIZE, 1);
  if (!(mode->defaults & kDefaultBlockSize) && mode->record_length > mode->block_size)
    return fail(ERT_BLKLRECL, 1);
  if (mode->block_size == 0) {
    mode->block_size = BUFSIZ;
    mode->defaults |= kDefaultBlockSize;
  }
  return 0;
}

int _parse_ddname(const char* name, _DDOptions* options, bool parse_options) {
  if (!*name || *name == ',') return 1;
  int error = resolve(name, *options, parse_options);
  return error ? fail(error, 1) : 0;
}
