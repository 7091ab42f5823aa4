/* A double-byte locale on code page 932, collated by value. Its wide letters are 0x8260-0x8279 (capital) and
 * 0x8281-0x829A (small). */
#include "module.h"

enum { kRow = 0x82, kCapitalA = 0x60, kSmallA = 0x81, kLetters = 26, kLargest = 0xFCFC };

static void customise(void) {
  /* The high byte selects a page: row 0x82 has page 1, and the others share page 0. */
  static const unsigned char index[256] = {[kRow] = 1};
  static unsigned short classes[2][256];
  static wchar_t upper[2][256], lower[2][256];
  /* Page 1 starts by mapping each character to itself. The loop below then copies from entries it
     leaves unchanged, so that 0x829A takes the value 0x8279 from the capital's entry. */
  for (int low = 0; low < 256; ++low) upper[1][low] = lower[1][low] = kRow << 8 | low;
  for (int i = 0; i < kLetters; ++i) {
    classes[1][kCapitalA + i] = ctype.byte_classes['Z'];
    classes[1][kSmallA + i] = ctype.byte_classes['z'];
    upper[1][kSmallA + i] = upper[1][kCapitalA + i];
    lower[1][kCapitalA + i] = lower[1][kSmallA + i];
  }
  ctype.class_index = ctype.upper_index = ctype.lower_index = index;
  ctype.class_pages = classes[0];
  ctype.upper_pages = upper[0];
  ctype.lower_pages = lower[0];
  ctype.max_wide = collate.max_character = collate.max_weight = kLargest;
  charmap.codeset = "Ovrin-932";
  collate.charmap = &charmap;
}
