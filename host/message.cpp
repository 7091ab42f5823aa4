// Message files. A line that starts with a number is a message: the number, one blank, the text, in
// which %1 to %9 stand for the inserts and %% for a percent sign. Other lines are comments.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "path.h"

namespace {

// A file's bytes one at a time, through a buffer of its own: the message that is due may say that memory
// has run out.
class Bytes {
 public:
  explicit Bytes(int descriptor) : descriptor_(descriptor) {}
  Bytes(const Bytes&) = delete;
  ~Bytes() { close(descriptor_); }

  // The next byte, or -1 after the last one.
  int peek() {
    if (next_ == end_ && !ended_) {
      long count = TEMP_FAILURE_RETRY(read(descriptor_, text_, sizeof text_));
      next_ = text_;
      end_ = text_ + (count > 0 ? count : 0);
      ended_ = count <= 0;
    }
    return next_ == end_ ? -1 : static_cast<unsigned char>(*next_);
  }

  int take() {
    int byte = peek();
    if (byte >= 0) ++next_;
    return byte;
  }

  // Whether the next bytes are `text`. Those that match are taken, the first that does not is left.
  bool take_if(const char* text) {
    for (; *text; ++text) {
      if (peek() != static_cast<unsigned char>(*text)) return false;
      take();
    }
    return true;
  }

  // A zero byte ends a line's text too.
  bool at_line_end() {
    int byte = peek();
    return byte <= 0 || byte == '\r' || byte == '\n';
  }

  void skip_line() {
    for (int byte = take(); byte >= 0 && byte != '\n'; byte = take()) continue;
  }

 private:
  int descriptor_;
  bool ended_ = false;
  char text_[4096];
  const char *next_ = text_, *end_ = text_;
};

HostError expand(Bytes& text, const char* const* inserts, unsigned count, char* buffer, unsigned size,
                 unsigned* length) {
  for (*length = 0; !text.at_line_end();) {
    char byte = text.take();
    const char* piece = &byte;
    size_t piece_length = 1;
    if (unsigned index = text.peek() - '1'; byte == '%' && index < 9 && index < count) {
      piece = inserts[index] ? inserts[index] : "";
      piece_length = strlen(piece);
      text.take();
    } else if (byte == '%' && text.peek() == '%') {
      text.take();
    }
    size_t fitting = piece_length < size - *length ? piece_length : size - *length;
    memcpy(buffer + *length, piece, fitting);
    *length += fitting;
    if (fitting < piece_length) return HOST_ERROR_MESSAGE_TOO_LONG;
  }
  return HOST_OK;
}

}  // namespace

HostError HostGetMessage(const char* const* inserts, unsigned count, char* buffer, unsigned size,
                         unsigned number, const char* file, unsigned* length) {
  SystemScope scope;
  LinuxPath path;
  if (!file || !is_bare_name(file) || !find_beside_libraries(file, path))
    if (HostError error = path.resolve(file)) return error;
  // Only a file holds messages. The open of a pipe would wait here for a writer, with signals held back, and
  // a device such as /dev/zero would be read for ever; either is passed over as a file that is not there.
  int descriptor = open(path.text, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return last_error();
  if (struct stat status; fstat(descriptor, &status) || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return HOST_ERROR_FILE_NOT_FOUND;
  }

  Bytes messages(descriptor);
  char key[sizeof "4294967295 "];
  snprintf(key, sizeof key, "%u ", number);
  for (; messages.peek() >= 0; messages.skip_line())
    if (messages.take_if(key)) return expand(messages, inserts, count, buffer, size, length);
  return HOST_ERROR_NO_SUCH_MESSAGE;
}
