// The built-in C locale.
#pragma once

#include <qel/locale_objects.h>

inline constexpr char kCodePagePrefix[] = "Ovrin-";  // with the number, the name of a code set
inline constexpr char kCCodeset[] = "Ovrin-850";

extern LocaleRecord c_locale;
extern const CharmapObject c_charmap;
extern CtypeObject c_ctype;
extern const CollateObject c_collate;
extern const NumericObject c_numeric;
extern const MonetaryObject c_monetary;
extern const TimeObject c_time;
extern const RespObject c_resp;
extern const SyntaxObject c_syntax;
extern const TodObject c_tod;

int __C_strfmon(const MonetaryObject* money, char* buffer, size_t size, const char* format,
                __qel_va_list arguments);

// The init method of a category that has nothing to copy into the record.
LocaleInit copy_nothing;

// 1 when the byte lies in one of the list's ranges, 0 when not, -1 when there is no list.
inline int __isdbcslead(unsigned byte, const unsigned char* ranges) {
  if (!ranges) return -1;
  for (; ranges[0] && ranges[1]; ranges += 2)
    if (byte >= ranges[0] && byte <= ranges[1]) return 1;
  return 0;
}

// A list of lead bytes as a set of 256 bits, for a walk over a string: the list is read once, not again for
// each byte, and a store into a byte target cannot make the compiler read it again.
class LeadSet {
 public:
  explicit LeadSet(const unsigned char* ranges) : listed_(ranges != nullptr) {
    if (listed_)
      for (; ranges[0] && ranges[1]; ranges += 2) add(ranges[0], ranges[1]);
  }
  // As __isdbcslead: 1 for a lead byte, 0 for another, -1 for any byte when there is no list.
  int test(unsigned byte) const { return listed_ ? bits_[byte / 32] >> byte % 32 & 1 : -1; }

 private:
  // A word of bits at a time: the set is made anew for each string, however short, and a double-byte code
  // page's ranges hold a hundred lead bytes and more.
  void add(unsigned first, unsigned last) {
    for (unsigned word; first <= last; first = (word + 1) * 32) {
      word = first / 32;
      unsigned top = min(last, word * 32 + 31);
      bits_[word] |= ~0u << first % 32 & ~0u >> (31 - top % 32);
    }
  }

  bool listed_;
  uint32_t bits_[256 / 32] = {};
};
