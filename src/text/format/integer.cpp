// Integer conversions of the formatted output engine: digits are made from the least
// significant end in a work area on the stack.
#include "text/format/internal.h"

namespace pyxcfl {
namespace format {
namespace {

// Enough for a pointer in octal and the leading 0 of the alternate form.
constexpr std::size_t kWorkSize = 3 * sizeof(uptr) + 2;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Two digits per division: decimal output is the most frequent conversion of all. Decimal
// values are never wider than 32 bits.
char* DecimalDigits(u32 value, char* end) {
  while (value >= 100) {
    const char* pair = kDigitPairs + 2 * (value % 100);
    value /= 100;
    *--end = pair[1];
    *--end = pair[0];
  }
  if (value >= 10) {
    const char* pair = kDigitPairs + 2 * value;
    *--end = pair[1];
    *--end = pair[0];
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

char* OctalDigits(uptr value, char* end) {
  do {
    *--end = static_cast<char>('0' + (value & 7));
    value >>= 3;
  } while (value != 0);
  return end;
}

char* HexDigits(uptr value, char* end, const char* digits) {
  do {
    *--end = digits[value & 15];
    value >>= 4;
  } while (value != 0);
  return end;
}

}  // namespace

void EmitInteger(Sink& sink, Conversion conversion, uptr magnitude, int base, bool upperCase) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  Field field;
  if (conversion.precision >= 0) {
    conversion.flags &= ~kZeroPad;
    field.minimumDigits = static_cast<std::size_t>(conversion.precision);
  }
  char work[kWorkSize];
  char* end = work + kWorkSize;
  char* digits = end;
  // Zero with a precision of 0 prints no digits at all.
  if (magnitude != 0 || conversion.precision != 0) {
    if (base == 10) {
      digits = DecimalDigits(static_cast<u32>(magnitude), end);
    } else if (base == 8) {
      digits = OctalDigits(magnitude, end);
    } else {
      digits = HexDigits(magnitude, end, upperCase ? kUpper : kLower);
    }
  }
  if (base == 8 && (conversion.flags & kAlternate) && (digits == end || *digits != '0')) {
    *--digits = '0';
  }
  if (base == 16 && (conversion.flags & kHexPrefix)) field.prefix[1] = upperCase ? 'X' : 'x';
  field.Add(digits, static_cast<std::size_t>(end - digits));
  EmitField(sink, conversion, field);
}

}  // namespace format
}  // namespace pyxcfl
