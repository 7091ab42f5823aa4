#pragma once

#include <qel/host.h>
#include <stdint.h>

// Scan codes of the keys that move and edit.
enum Scan : uint8_t {
  kBackTab = 0x0F,
  kHome = 0x47,
  kUp = 0x48,
  kPageUp = 0x49,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPageDown = 0x51,
  kInsert = 0x52,
  kDelete = 0x53,
};

constexpr char kEscape = '\033';

#pragma GCC visibility push(hidden)

inline bool is_key(HostKey key) { return key.character || key.scan; }

// HostKeyboardCharIn in its two steps, for a caller that takes each key inside a SystemScope of its own, so
// that a signal which comes with the key waits until the caller has acted on it. The first never waits: with
// no key there, both codes are 0. The second waits until the terminal has a byte for the keyboard.
HostError take_key(HostKey* key);
void wait_for_input();

#pragma GCC visibility pop
