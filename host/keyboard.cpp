// From a terminal's bytes to keys. A key without a character arrives as ESC, "[" or "O", perhaps a number
// and a modifier, and a final letter or "~". Bytes are read singly, so that none is taken from a later
// reader.
#include "keyboard.h"

#include <ctype.h>
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "terminal.h"

namespace {

enum : int { kNoByte = -1, kHungUp = -2 };
constexpr int kSequenceGapMs = 50;  // an ESC that nothing follows within this time is the key itself

enum Modifier { kPlain, kShift, kControl, kAlt, kModifiers };

// A key is sent by its letter or by its number.
constexpr struct {
  char letter;
  uint8_t number, character, scans[kModifiers];
} kSequences[] = {
    {'A', 0, HOST_EXTENDED_KEY, {kUp, kUp, 0x8D, 0x98}},
    {'B', 0, HOST_EXTENDED_KEY, {kDown, kDown, 0x91, 0xA0}},
    {'C', 0, HOST_EXTENDED_KEY, {kRight, kRight, 0x74, 0x9D}},
    {'D', 0, HOST_EXTENDED_KEY, {kLeft, kLeft, 0x73, 0x9B}},
    {'H', 1, HOST_EXTENDED_KEY, {kHome, kHome, 0x77, 0x97}},
    {'H', 7, HOST_EXTENDED_KEY, {kHome, kHome, 0x77, 0x97}},
    {'F', 4, HOST_EXTENDED_KEY, {kEnd, kEnd, 0x75, 0x9F}},
    {'F', 8, HOST_EXTENDED_KEY, {kEnd, kEnd, 0x75, 0x9F}},
    {0, 2, HOST_EXTENDED_KEY, {kInsert, kInsert, 0x92, 0xA2}},
    {0, 3, HOST_EXTENDED_KEY, {kDelete, kDelete, 0x93, 0xA3}},
    {0, 5, HOST_EXTENDED_KEY, {kPageUp, kPageUp, 0x84, 0x99}},
    {0, 6, HOST_EXTENDED_KEY, {kPageDown, kPageDown, 0x76, 0xA1}},
    {'Z', 0, 0, {kBackTab, kBackTab, kBackTab, kBackTab}},
    // F1 to F12
    {'P', 11, 0, {0x3B, 0x54, 0x5E, 0x68}},
    {'Q', 12, 0, {0x3C, 0x55, 0x5F, 0x69}},
    {'R', 13, 0, {0x3D, 0x56, 0x60, 0x6A}},
    {'S', 14, 0, {0x3E, 0x57, 0x61, 0x6B}},
    {0, 15, 0, {0x3F, 0x58, 0x62, 0x6C}},
    {0, 17, 0, {0x40, 0x59, 0x63, 0x6D}},
    {0, 18, 0, {0x41, 0x5A, 0x64, 0x6E}},
    {0, 19, 0, {0x42, 0x5B, 0x65, 0x6F}},
    {0, 20, 0, {0x43, 0x5C, 0x66, 0x70}},
    {0, 21, 0, {0x44, 0x5D, 0x67, 0x71}},
    {0, 23, 0, {0x85, 0x87, 0x89, 0x8B}},
    {0, 24, 0, {0x86, 0x88, 0x8A, 0x8C}},
};

// A terminal does not say which key made a character, so these are those of the US layout.
constexpr struct {
  uint8_t first_scan;
  const char *plain, *shifted;
} kRows[] = {{0x01, "\0331234567890-=\b\tqwertyuiop[]\r", "\033!@#$%^&*()_+\b\tQWERTYUIOP{}\r"},
             {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
             {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
             {0x39, " ", " "}};

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;  // guards the next two
HostKey waiting;
int byte_after_escape = kNoByte;

uint8_t scan_of(uint8_t c) {
  for (auto [first_scan, plain, shifted] : kRows)
    for (unsigned i = 0; plain[i]; ++i)
      if (plain[i] == c || shifted[i] == c) return first_scan + i;
  return c < ' ' ? scan_of(c + '@') : 0;
}

HostKey character_key(uint8_t byte) {
  constexpr uint8_t kRubOut = 0x7F;
  uint8_t c = byte == '\n' ? '\r' : byte == kRubOut ? '\b' : byte;
  return {c, scan_of(c)};
}

int read_byte(int terminal, int milliseconds) {
  if (int byte = byte_after_escape; byte != kNoByte) {
    byte_after_escape = kNoByte;
    return byte;
  }
  pollfd input = {terminal, POLLIN, 0};
  if (TEMP_FAILURE_RETRY(poll(&input, 1, milliseconds)) <= 0) return kNoByte;
  uint8_t byte;
  ssize_t count = read(terminal, &byte, 1);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return kNoByte;
  return count == 1 ? int(byte) : kHungUp;
}

// The terminal sends 1 plus a bit for each of them.
Modifier modifier_of(unsigned code) {
  unsigned bits = code ? code - 1 : 0;
  return bits & 2 ? kAlt : bits & 4 ? kControl : bits & 1 ? kShift : kPlain;
}

// What follows the "[" or "O". A sequence that means nothing here is no key at all.
HostKey read_sequence(int terminal) {
  unsigned number = 0, modifier = 0, *field = &number;
  int last;
  while ((last = read_byte(terminal, kSequenceGapMs)) >= '0' && last <= '?') {
    if (isdigit(last))
      *field = *field * 10 + (last - '0');
    else
      field = &modifier;
  }
  if (last == '[') {  // Linux's own console sends F1 to F5 as "[[A" to "[[E"
    int letter = read_byte(terminal, kSequenceGapMs);
    number = letter >= 'A' && letter <= 'E' ? letter - 'A' + 11 : 0;
    last = '~';
  }
  for (auto& key : kSequences)
    if (last == '~' ? number && key.number == number : last && key.letter == last)
      return {key.character, key.scans[modifier_of(modifier)]};
  return {};
}

HostKey read_escaped(int terminal) {
  int next = read_byte(terminal, kSequenceGapMs);
  if (next == '[' || next == 'O') return read_sequence(terminal);
  if (next >= 0) byte_after_escape = next;
  return character_key(kEscape);
}

// Never waits for a key to be pressed.
HostError poll_key(HostKey* key, bool take) {
  int terminal = enter_key_mode();
  if (terminal < 0) return HOST_ERROR_NOT_READY;
  SystemScope scope(&mutex);
  for (int byte; !is_key(waiting) && (byte = read_byte(terminal, 0)) != kNoByte;) {
    if (byte == kHungUp) return HOST_ERROR_NOT_READY;
    waiting = byte == kEscape ? read_escaped(terminal) : character_key(byte);
  }
  *key = waiting;
  if (take) waiting = {};
  return HOST_OK;
}

}  // namespace

HostError HostKeyboardPeek(HostKey* key) { return poll_key(key, false); }

HostError take_key(HostKey* key) { return poll_key(key, true); }

void wait_for_input() {
  pollfd input = {find_terminal(), POLLIN, 0};
  system_call(SYS_poll, &input, 1, -1);
}

HostError HostKeyboardCharIn(HostKey* key) {
  for (;;) {
    if (HostError error = take_key(key); error || is_key(*key)) return error;
    wait_for_input();
  }
}
