#pragma once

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
