// The console functions. Each is guarded, so that no signal handler runs while the console lock is held.
#include "io/console.h"

#include <conio.h>
#include <qel/sys.h>
#include <string.h>

#include "core/guard.h"
#include "core/lock.h"
#include "format/engines.h"

namespace {

constexpr int kKeyWaits = 255;

// The host stores the key before a signal that it has held back meanwhile can end the wait, so a key that
// came just before the signal is delivered, and the signal waits for the console function's return.
HostError _getch_core(_KeyInfo* key) {
  HostKey taken = {};
  HostError error = interruptible_wait([&] { return HostKeyboardCharIn(&taken); });
  if (error == HOST_ERROR_INTERRUPTED && (taken.character || taken.scan)) error = HOST_OK;
  if (!error) *key = {taken.scan, taken.character};
  return error;
}

// The host keeps a signal that comes once Enter is taken from ending the call, so a finished line is
// delivered and the signal waits for the console function's return. The line is edited in the caller's
// buffer, so that nothing is left to do between the host's return and the end of the wait.
HostError _cgets_core(char* buffer, unsigned* length) {
  unsigned short count = *length;
  HostError error = interruptible_wait([&] { return HostKeyboardStringIn(buffer, &count); });
  if (!error) *length = count;
  return error;
}

int take(int byte, unsigned& count) {
  count = 0;
  return byte;
}

int take_pushback() { return take(anchor.console_pushback, anchor.console_pushback_count); }

// An extended key yields two bytes.
int next_key_byte() {
  if (anchor.console_extended_count) return take(anchor.console_extended, anchor.console_extended_count);
  _KeyInfo key;
  if (HostError error = _getch_core(&key)) return fail_host(error, -1);
  if (key.character == 0 || key.character == HOST_EXTENDED_KEY) {
    anchor.console_extended = key.scan;
    anchor.console_extended_count = 1;
  }
  return key.character;
}

int write_byte(int c) {
  char byte = c;
  return _write_console(&byte, 1) ? -1 : c;
}

}  // namespace

int _write_console(const char* data, size_t length) {
  HostError error = _SysVioWrtTTY(data, length);
  return error ? fail_host(error, -1) : 0;
}

int _getche_core() {
  if (anchor.console_pushback_count) return take_pushback();
  int c = next_key_byte();
  return c < 0 ? -1 : write_byte(c);
}

int _ungetch_core(int c) {
  if (c == -1 || anchor.console_pushback_count) return -1;
  anchor.console_pushback_count = 1;
  return anchor.console_pushback = c;
}

extern "C" int _getch() {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "_getch", 205);
  if (!lock) return -1;
  return anchor.console_pushback_count ? take_pushback() : next_key_byte();
}

extern "C" int _getche() {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "_getche", 129);
  return lock ? _getche_core() : -1;
}

extern "C" int _ungetch(int c) {
  if (c == -1) return -1;
  Guard guard;
  ScopedLock lock(anchor.console_lock, "_ungetch", 131);
  return lock ? _ungetch_core(c) : -1;
}

extern "C" int _kbhit() {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "_kbhit", 167);
  if (!lock) return 0;
  if (anchor.console_pushback_count || anchor.console_extended_count) return kKeyWaits;
  _KeyInfo key;
  if (HostError error = _SysKbdPeek(&key)) return fail_host(error, 0);
  return key.character || key.scan ? kKeyWaits : 0;
}

extern "C" char* _cgets(char* buffer) {
  Guard guard;
  char* text = buffer + 2;
  unsigned length = uint8_t(buffer[0]);
  if (length) {
    ScopedLock lock(anchor.console_lock, "cgets", 169);
    if (!lock) return nullptr;
    if (HostError error = _cgets_core(text, &length)) return fail_host(error, nullptr);
  }
  buffer[1] = length;
  text[length] = '\0';
  return text;
}

extern "C" int _cscanf(const char* format, ...) {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "_cscanf", 148);
  va_list arguments;
  va_start(arguments, format);
  return lock ? __goscan(kFromConsole, nullptr, format, arguments, kIeee) : -1;
}

extern "C" int _putch(int c) {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "putch", 136);
  return lock ? write_byte(c) : -1;
}

extern "C" int _cputs(const char* text) {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "cputs", 97);
  return lock ? _write_console(text, strlen(text)) : -1;
}

extern "C" int _cprintf(const char* format, ...) {
  Guard guard;
  ScopedLock lock(anchor.console_lock, "_cprintf", 143);
  va_list arguments;
  va_start(arguments, format);
  return lock ? __dofmto(kToConsole, nullptr, format, arguments, kIeee) : -1;
}
