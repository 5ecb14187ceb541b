// The digit reader behind every integer parser of the numeric text family, and the 32-bit
// reads that the ustring and VT parsers share.
#pragma once

#include <cctype>

#include "pyxcfl/types.h"

namespace pyxcfl {
namespace numtext {

// A signed run of digits. The magnitude is exact unless overflow is set, which means it passed
// the limit the run was read with.
struct DigitRun {
  u64 magnitude = 0;
  bool negative = false;
  bool overflow = false;
};

struct ReadRules {
  unsigned base = 10;
  bool allowMinus = true;
  u64 limit = ~u64{0};
};

inline int DigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Reads as the C conversions do: blanks, one sign, for base 16 an optional 0x or 0X, then
// the digits of the base up to the first other character. A minus sign that the rules do not
// allow ends the text before any digit. Digits keep being consumed after an overflow, as
// strtoul does, but the magnitude stays at the limit.
inline DigitRun ReadDigits(const char* text, const ReadRules& rules) {
  DigitRun run;
  if (text == nullptr) return run;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (*text == '+') {
    ++text;
  } else if (*text == '-') {
    if (!rules.allowMinus) return run;
    run.negative = true;
    ++text;
  }
  if (rules.base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  for (;; ++text) {
    int digit = DigitValue(static_cast<unsigned char>(*text));
    if (digit >= static_cast<int>(rules.base)) break;
    auto d = static_cast<u64>(digit);
    if (run.overflow || run.magnitude > (rules.limit - d) / rules.base) {
      run.overflow = true;
      run.magnitude = rules.limit;
    } else {
      run.magnitude = run.magnitude * rules.base + d;
    }
  }
  return run;
}

// strtol and strtoul of a 32-bit long, on every architecture: text beyond the range saturates
// (0x7FFFFFFF, 0x80000000; 0xFFFFFFFF for the unsigned read), and the unsigned read negates a
// text with a minus sign modulo 2^32. errno is left alone.
s32 TextToLong32(const char* text, unsigned base);
u32 TextToULong32(const char* text, unsigned base);

}  // namespace numtext
}  // namespace pyxcfl
