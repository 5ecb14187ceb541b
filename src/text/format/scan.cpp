// The formatted output engine: one pass over the format, each conversion read into a set of
// flags, its argument taken and handed to the conversion that lays it out.
#include <climits>
#include <cstdarg>
#include <cstring>

#include "pyxcfl/format.h"
#include "text/format/internal.h"

namespace pyxcfl {
namespace format {
namespace {

// Decimal digits at `text`, which is left past them; saturates instead of overflowing.
int ReadNumber(const char*& text) {
  int value = 0;
  while (*text >= '0' && *text <= '9') {
    int digit = *text++ - '0';
    bool fits = value < INT_MAX / 10 || (value == INT_MAX / 10 && digit <= INT_MAX % 10);
    value = fits ? value * 10 + digit : INT_MAX;
  }
  return value;
}

// Every integer argument is a 32-bit value, 'l' or not; 'h' narrows it unless 'l' is given too.
s32 SignedArgument(u32 flags, va_list& args) {
  int value = va_arg(args, int);
  if ((flags & (kShort | kLong)) == kShort) value = static_cast<short>(value);
  return value;
}

u32 UnsignedArgument(u32 flags, va_list& args) {
  unsigned value = va_arg(args, unsigned);
  if ((flags & (kShort | kLong)) == kShort) value = static_cast<unsigned short>(value);
  return value;
}

void StoreCount(u32 flags, u64 produced, va_list& args) {
  if (flags & kLong) {
    if (s32* target = va_arg(args, s32*)) *target = static_cast<s32>(produced);
  } else if (flags & kShort) {
    if (short* target = va_arg(args, short*)) *target = static_cast<short>(produced);
  } else {
    if (int* target = va_arg(args, int*)) *target = static_cast<int>(produced);
  }
}

// Reads the flags, width, precision and size modifiers after a '%' and returns the conversion
// letter; `format` is left past it.
char ReadConversion(const char*& format, Conversion& conversion, va_list& args) {
  for (;;) {
    char c = *format++;
    switch (c) {
      case ' ':
        // '+' wins over ' ' in whichever order they come.
        if (conversion.sign == '\0') conversion.sign = ' ';
        break;
      case '+':
        conversion.sign = '+';
        break;
      case '#':
        conversion.flags |= kAlternate;
        break;
      case '-':
        conversion.flags |= kLeftAdjust;
        break;
      case '0':
        conversion.flags |= kZeroPad;
        break;
      case '*': {
        int width = va_arg(args, int);
        if (width < 0) {
          conversion.flags |= kLeftAdjust;
          width = width == INT_MIN ? INT_MAX : -width;
        }
        conversion.width = width;
        break;
      }
      case '.':
        if (*format == '*') {
          ++format;
          int precision = va_arg(args, int);
          conversion.precision = precision < 0 ? -1 : precision;
        } else {
          conversion.precision = ReadNumber(format);
        }
        break;
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        --format;
        conversion.width = ReadNumber(format);
        break;
      case 'h':
        conversion.flags |= kShort;
        break;
      case 'l':
        conversion.flags |= kLong;
        break;
      case 'L':
        conversion.flags |= kLongDouble;
        break;
      default:
        return c;
    }
  }
}

void EmitSigned(Sink& sink, Conversion conversion, s32 value) {
  u32 magnitude = static_cast<u32>(value);
  if (value < 0) {
    conversion.sign = '-';
    magnitude = 0u - magnitude;
  }
  EmitInteger(sink, conversion, magnitude, 10, false);
}

void EmitUnsigned(Sink& sink, Conversion conversion, uptr value, int base, bool upperCase) {
  conversion.sign = '\0';
  EmitInteger(sink, conversion, value, base, upperCase);
}

void Scan(Sink& sink, const char* format, va_list& args) {
  MallocPtr<char> wideText;  // the UTF-8 form of the latest %S argument
  for (;;) {
    // Formats often start or end with a conversion: look at one character before the search.
    const char* percent = format;
    if (*percent != '%' && *percent != '\0') percent = strchrnul(percent + 1, '%');
    if (percent != format) sink.Put(format, static_cast<std::size_t>(percent - format));
    if (*percent == '\0') return;
    format = percent + 1;

    Conversion conversion;
    char letter = ReadConversion(format, conversion, args);
    switch (letter) {
      case 'D':
        conversion.flags |= kLong;
        [[fallthrough]];
      case 'd':
      case 'i':
        EmitSigned(sink, conversion, SignedArgument(conversion.flags, args));
        break;
      case 'U':
        conversion.flags |= kLong;
        [[fallthrough]];
      case 'u':
        EmitUnsigned(sink, conversion, UnsignedArgument(conversion.flags, args), 10, false);
        break;
      case 'O':
        conversion.flags |= kLong;
        [[fallthrough]];
      case 'o':
        EmitUnsigned(sink, conversion, UnsignedArgument(conversion.flags, args), 8, false);
        break;
      case 'x':
      case 'X': {
        u32 value = UnsignedArgument(conversion.flags, args);
        if ((conversion.flags & kAlternate) && value != 0) conversion.flags |= kHexPrefix;
        EmitUnsigned(sink, conversion, value, 16, letter == 'X');
        break;
      }
      case 'p':
        conversion.flags |= kHexPrefix;
        EmitUnsigned(sink, conversion, reinterpret_cast<uptr>(va_arg(args, void*)), 16, false);
        break;
      case 'c':
        EmitCharacter(sink, conversion, static_cast<char>(va_arg(args, int)));
        break;
      case 's':
        EmitText(sink, conversion, va_arg(args, const char*));
        break;
      case 'S': {
        const ustring* text = va_arg(args, const ustring*);
        const char* utf8 = nullptr;
        if (text != nullptr) {
          utf8 = Ucs2ToUtf8(text, wideText);
          // Output ends at a text that cannot be converted; what came before stays.
          if (utf8 == nullptr) return;
        }
        EmitText(sink, conversion, utf8);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        EmitFloat(sink, conversion, va_arg(args, double), letter);
        break;
      case 'n':
        StoreCount(conversion.flags, sink.Produced(), args);
        break;
      case '\0':
        return;
      default:
        // Unknown letters, '%' among them, print as themselves and take no argument.
        EmitCharacter(sink, conversion, letter);
        break;
    }
  }
}

}  // namespace
}  // namespace format
}  // namespace pyxcfl

extern "C" s32 __vsnprintf(astring* pBuf, u32 bufSize, u32* pTruncated, const astring* pFormat,
                           va_list args) {
  pyxcfl::format::Sink sink(pBuf, bufSize, pTruncated);
  if (pFormat != nullptr) {
    va_list copy;
    va_copy(copy, args);
    pyxcfl::format::Scan(sink, pFormat, copy);
    va_end(copy);
  }
  return sink.Finish();
}
