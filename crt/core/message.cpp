/*
 * Looks up numbered run-time messages in message files and writes them to a handle. A lookup takes
 * the NLSPATH patterns one by one, expands each with the parts of the message locale, and asks the
 * host for the entry until a file has it. The text lands in a buffer of the caller's, fixed or
 * growing on the heap; printing uses a fixed one on the stack.
 */
#include "core/message.h"

#include <qel/sys.h>
#include <string.h>

#include "core/anchor.h"
#include "core/guard.h"
#include "core/lock.h"
#include "core/nls_path.h"
#include "io/environment.h"
#include "locale/current.h"

namespace {

constexpr char kMessageFile[] = "qelmsg40.msg";
constexpr int kFirstEntry = 5000;

int message_handle = 2;

// The environment's lock may never come free: _putenv holds it while it allocates, so its holder may be this
// thread, reporting a fault or a damaged heap, or one that waits for the heap which this thread is dumping.
const char* setting(const char* name) {
  constexpr long kPatienceMs = 50;
  Guard guard;
  // While an abort runs, the lock is not even tried. `locked` keeps the release matched to a slot
  // really taken, since a request that timed out has given its slot back.
  bool locked = !_abort_in_progress() && take_slot(anchor.environment_lock, kPatienceMs) == HOST_OK;
  const char* value = getenv_unlocked(name);
  if (locked) release_slot(anchor.environment_lock);
  return value ? value : "";
}

const char* message_locale() {
  const char* name = locale_name_unlocked(LC_MESSAGES);
  if (strcmp(name, "C") == 0) name = setting("LANG");
  return strcmp(name, "C") == 0 ? "" : name;
}

bool file_name_from(Text pattern, const NlsNames& names, char (&path)[_MAX_PATH]) {
  auto [length, names_file] = expand_nls_pattern(pattern, names, path, sizeof path);
  // Without %N or %L the file's own name is appended, which takes 13 bytes with its terminator;
  // otherwise only the terminator needs room. A path that would be cut off is refused, not tried.
  if (length + (names_file ? 1 : sizeof kMessageFile) > sizeof path) return false;
  if (!names_file) memcpy(path + length, kMessageFile, sizeof kMessageFile);
  return true;
}

}  // namespace

size_t _MesgServ(int number, char* buffer, const char* prefix, const char* const* inserts, unsigned count) {
  if (prefix && *prefix) {
    // At most 94 characters of the prefix stay, so that with ": " it fills no more than
    // kMessagePrefixSize and a full kMessageSize remains after it.
    size_t length = min(strlen(prefix), kMessagePrefixSize - strlen(": "));
    memmove(buffer, prefix, length);
    buffer += length;
    *buffer++ = ':';
    *buffer++ = ' ';
  }

  unsigned length;
  auto fetch_from = [&](const char* file) {
    length = 0;
    HostError error = _SysRawGetMessage(inserts, count, buffer, kMessageSize, unsigned(number) + kFirstEntry,
                                        file, &length);
    // A text that does not fit is an internal error; any other error only moves the search on to
    // the next file.
    if (error == HOST_ERROR_MESSAGE_TOO_LONG) _InternalError("_MesgServ", 304);
    return !error;
  };

  NlsNames names(kMessageFile, message_locale());
  Text pattern;
  for (const char* list = setting("NLSPATH"); list;) {
    pattern = next_nls_pattern(list);
    if (char path[_MAX_PATH]; file_name_from(pattern, names, path) && fetch_from(path)) return length;
  }
  // An empty pattern has tried the bare name already.
  return pattern.length && fetch_from(kMessageFile) ? length : 0;
}

HostError write_message_line(const char* text, size_t length) {
  unsigned written;
  _SysWriteFile(message_handle, text, length, &written);
  return _SysWriteFile(message_handle, "\r\n", 2, &written);
}

extern "C" HostError _PrintErrMsg(int number, const char* const* inserts, unsigned count) {
  char text[kMessageSize];
  return write_message_line(text, _MesgServ(number, text, nullptr, inserts, count));
}

extern "C" int _set_crt_msg_handle(int handle) {
  if (unsigned type; HostQueryHandleType(handle, &type) == HOST_OK) message_handle = handle;
  return message_handle;
}

extern "C" HostError _SysRawGetMessage(const char* const* inserts, unsigned count, char* buffer,
                                       unsigned size, unsigned number, const char* file, unsigned* length) {
  // With no room at all, `size - 1` below would wrap to a huge size.
  if (size == 0) return HOST_ERROR_MESSAGE_TOO_LONG;
  HostError error = HostGetMessage(inserts, count, buffer, size - 1, number, file, length);
  buffer[min(*length, size - 1)] = '\0';
  return error;
}

extern "C" HostError _SysGetMessage(const char* const* inserts, unsigned count, char** buffer, unsigned* size,
                                    unsigned number, const char* file, unsigned* length) {
  if (*size == 0) *buffer = nullptr;
  for (;;) {
    *length = 0;
    HostError error = _SysRawGetMessage(inserts, count, *buffer, *size, number, file, length);
    if (error != HOST_ERROR_MESSAGE_TOO_LONG) return error;
    // Each round adds 256 bytes: a size of 0 fails at once without touching the buffer, then come
    // 256 and 512. If realloc fails, the caller still owns the old block at its old size.
    void* larger = realloc(*buffer, *size + kMessageSize);
    if (!larger) return HOST_ERROR_NO_MEMORY;
    *buffer = static_cast<char*>(larger);
    *size += kMessageSize;
  }
}

extern "C" [[gnu::alias("_SysRawGetMessage")]] _SysRawMessageCall _SysRawGetMessageEx;
extern "C" [[gnu::alias("_SysGetMessage")]] _SysMessageCall _SysGetMessageEx;
