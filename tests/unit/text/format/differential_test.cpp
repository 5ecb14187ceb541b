// OSsnprintf against the C library's snprintf for every format where the two must agree: the
// text always, and the result wherever the C library's whole output fitted (its return is the
// length of the complete output, ours the number of characters stored).
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "pyxcfl/format.h"

namespace {

// Room for every text in this file, so the results are compared each time: the longest, %.1200f of
// 1/3, takes 1202 characters.
constexpr std::size_t kRoom = 4096;

std::string Describe(const char* format) { return std::string("format \"") + format + "\""; }

// The C library's formatter, through its va_list form so that the compiler does not second-guess
// the deliberately short buffers.
int CFormat(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int full = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  return full;
}

// The arguments are kept as values because each of the four formatter calls needs them afresh. A
// failed ASSERT leaves only this function; the loops of the callers go on with the next case.
template <typename... Args>
void ExpectSameAsC(const char* format, Args... args) {
  // The filler makes a missing terminator visible, as a zeroed buffer would not.
  std::vector<char> ours(kRoom, 'Z'), theirs(kRoom, 'Z');
  s32 stored = OSsnprintf(ours.data(), kRoom, format, args...);
  int full = CFormat(theirs.data(), kRoom, format, args...);
  ASSERT_GE(full, 0);
  std::size_t theirStored = static_cast<std::size_t>(full) < kRoom ? full : kRoom - 1;
  ASSERT_GE(stored, 0);
  // Both strings are built with their lengths, so a NUL that %c puts in the middle does not hide
  // the text after it.
  EXPECT_EQ(std::string(ours.data(), stored), std::string(theirs.data(), theirStored));
  EXPECT_EQ(ours[stored], '\0');
  if (static_cast<std::size_t>(full) < kRoom) {
    EXPECT_EQ(stored, full);
  }

  // A buffer that holds half of the text: both keep the same prefix and terminate it.
  u32 shortSize = static_cast<u32>(theirStored / 2 + 1);
  // For a text of 10 characters shortSize is 6: five characters and the terminator. An empty text
  // gives size 1, where only the terminator fits. The buffer is filled each time, so the result
  // must be shortSize - 1.
  stored = OSsnprintf(ours.data(), shortSize, format, args...);
  CFormat(theirs.data(), shortSize, format, args...);
  EXPECT_EQ(static_cast<u32>(stored), shortSize - 1);
  // The comparison takes in the last byte, so the terminator is checked along with the prefix.
  EXPECT_EQ(std::string(ours.data(), shortSize), std::string(theirs.data(), shortSize));
}

// Includes flags that cancel each other: a precision turns '0' off, so %08.3d of 7 is five spaces
// and 007, and '-' wins over '0' in %-05d. For the value 0, %.0d prints no digit but %#.0o prints
// one.
const char* const kIntegerFormats[] = {
    "%d",     "%i",    "%5d",    "%-5d|",  "%05d",    "%+d",    "% d",     "%+ d",   "% +d",
    "%.3d",   "%8.3d", "%-8.3d|", "%08.3d", "%+08d",   "% 07d",  "%-+6d|",  "%.0d",   "%5.0d",
    "%+.0d",  "%u",    "%10u",   "%-10u|", "%010u",   "%.12u",  "%x",      "%X",     "%#x",
    "%#X",    "%#08x", "%#-8x|", "%8.4x",  "%#10.6X", "%.0x",   "%#.0x",   "%o",     "%#o",
    "%#5o",   "%#.0o", "%.0o",   "%#.4o",  "%-#6o|",  "%hd",    "%hi",     "%hu",    "%hx",
    "%#hX",   "%ho",   "%+hd",   "%1d",    "%0d",     "%-0d|",  "%-05d|",  "%#-010x|", "%3.8d",
};

// The values around 16 bits are for the 'h' formats, which keep the low half: 40000 under %hd is
// -25536, and 65536 under %hu is 0.
const int kIntegerValues[] = {0,     1,      -1,         7,          8,        10,        -42,
                              255,   32767,  -32768,     40000,      65535,    65536,     0x12345,
                              -8888, 100000, 123456789,  -123456789, INT_MAX,  INT_MIN,   -2,
                              999,   1000,   0x7FFFFFF0, 0x40000000, -65536,   1234567890};

TEST(FormatAgreesWithC, IntegersWithEveryFlagWidthAndPrecision) {
  for (const char* format : kIntegerFormats) {
    for (int value : kIntegerValues) {
      SCOPED_TRACE(Describe(format) + " value " + std::to_string(value));
      ExpectSameAsC(format, value);
    }
  }
}

TEST(FormatAgreesWithC, StarWidthAndPrecision) {
  // A negative width means left adjusted in its absolute value: 42 with -7 is followed by five
  // spaces.
  const int widths[] = {0, 1, 3, 12, -1, -7};
  // A negative precision counts as none given, while 0 is a real precision that empties the text
  // of %s.
  const int precisions[] = {-5, -1, 0, 1, 4, 9};
  for (int width : widths) {
    for (int precision : precisions) {
      SCOPED_TRACE("width " + std::to_string(width) + " precision " + std::to_string(precision));
      ExpectSameAsC("%*d|", width, 42);
      ExpectSameAsC("%*.*d|", width, precision, -42);
      // The '0' flag works only while the precision is negative: width 12 with precision -1 gives
      // 00000000beef, with precision 4 eight spaces and beef.
      ExpectSameAsC("%0*.*x|", width, precision, 0xBEEFu);
      ExpectSameAsC("%-*.*s|", width, precision, "abcdef");
      ExpectSameAsC("%*.*e|", width, precision, 3.25);
      ExpectSameAsC("%.*f|%*c|", precision, 0.5, width, 'q');
    }
  }
}

// 'l' is the suite's 32-bit long: for values that fit in 32 bits the C library's longs agree.
TEST(FormatAgreesWithC, LongModifierOfValuesWithin32Bits) {
  // Negative values go only to %ld and %li. Where long has 64 bits, the C library would print -1
  // under %lx with 16 digits, the suite's formatter with 8.
  const long signedValues[] = {0, 1, -1, 123456, -123456, INT_MAX, INT_MIN};
  for (long value : signedValues) {
    SCOPED_TRACE(value);
    ExpectSameAsC("%ld|%li|%+8ld|%-8ld|%08ld", value, value, value, value, value);
  }
  const unsigned long unsignedValues[] = {0, 1, 255, 123456, 0xFFFFFFFFul};
  for (unsigned long value : unsignedValues) {
    SCOPED_TRACE(value);
    ExpectSameAsC("%lu|%lx|%#lX|%lo|%#12lx", value, value, value, value, value);
  }
}

TEST(FormatAgreesWithC, CharactersAndStrings) {
  // No format here has the '0' flag, because the suite's formatter pads texts with zeros;
  // edges_test.cpp covers that.
  const char* const stringFormats[] = {"%s",   "%10s",   "%-10s|", "%.2s", "%10.2s", "%-10.2s|",
                                       "%.0s", "%.10s",  "%1s",    "%.5s", "%+s",    "% s"};
  // The last text is five bytes long, and precision counts bytes: %.2s keeps exactly its first
  // letter.
  const char* const strings[] = {"", "a", "hello", "hello world", "tab\there", "\xC3\xA9t\xC3\xA9"};
  for (const char* format : stringFormats) {
    for (const char* text : strings) {
      SCOPED_TRACE(Describe(format) + " text " + text);
      ExpectSameAsC(format, text);
    }
  }
  const char* const charFormats[] = {"%c", "%5c", "%-5c|", "%1c", "%+c", "%.0c"};
  // %c takes the low byte, so 0x141 prints as 'A'; 0 puts a NUL into the output, which still
  // counts as a character.
  const int characters[] = {'a', 'Z', ' ', '%', 0, 0xE9, 0x141};
  for (const char* format : charFormats) {
    for (int c : characters) {
      SCOPED_TRACE(Describe(format) + " character " + std::to_string(c));
      ExpectSameAsC(format, c);
    }
  }
  ExpectSameAsC("plain text, no conversion");
  ExpectSameAsC("");
  ExpectSameAsC("%s=%d (%c) %s", "key", 17, 'x', "end");
}

TEST(FormatAgreesWithC, NonNullPointers) {
  int object = 0;
  // Null is left out because the suite's formatter prints 0x0 for it, which edges_test.cpp checks.
  // The largest pointer has 18 characters in 64 bits and still fits the width of 20.
  const void* pointers[] = {&object, reinterpret_cast<void*>(0x1), reinterpret_cast<void*>(0xABCDEF),
                            reinterpret_cast<void*>(UINTPTR_MAX)};
  for (const void* pointer : pointers) {
    ExpectSameAsC("%p|%20p|%-20p|", pointer, pointer, pointer);
  }
}

const char* const kFloatFormats[] = {
    "%e",     "%E",     "%.0e",   "%#.0e",  "%.1e",   "%.2e",    "%12.4e",  "%-12.4e|", "%+e",
    "% e",    "%012.3e", "%+012.3E", "%.17e", "%.20e",  "%f",      "%.0f",    "%#.0f",    "%.1f",
    "%.2f",   "%.3f",   "%10.3f", "%-10.3f|", "%+f",   "% f",     "%010.2f", "%-010.2f|", "%.10f",
    "%.30f",  "%g",     "%G",     "%.0g",   "%.1g",   "%#.1g",   "%.2g",    "%.3g",     "%.10g",
    "%.17g",  "%#g",    "%#G",    "%#.3g",  "%#.0g",  "%10g",    "%-10g|",  "%+g",      "%010g",
    "%#10.4g", "%.20g", "% .5G",
};

// Negative zero, infinity and NaN are absent because the two formatters differ there. Values such
// as 0.99999999 and 9.9999995 carry into a new digit when rounded, and 5e-324 is the smallest
// double above zero.
const double kFloatValues[] = {
    0.0,       1.0,        -1.0,       0.5,      0.125,     0.375,      2.5,       3.5,
    1.5,       -2.5,       0.1,        0.2,      0.3,       1.0 / 3,    2.0 / 3,   0.0001,
    0.00001,   0.000123456, 12345.678, 123456789.0, 100.0,  1e6,        999999.4,  9.9999995,
    0.99999999, 1e15,      1e16,       1e21,     1e22,      1e23,       1e300,     -1e300,
    1e-300,    5e-324,     2.2250738585072014e-308, 1.7976931348623157e308, 4.35, 1.005,
    0.045,     1234.5,     -0.000001234, 3.141592653589793, 6.02214076e23, 65536.0,
};

TEST(FormatAgreesWithC, FiniteFloatsInEveryForm) {
  for (const char* format : kFloatFormats) {
    for (double value : kFloatValues) {
      // std::to_string writes in the style of %f, so in a failure's trace 1e-300 and 5e-324 both
      // read 0.000000.
      SCOPED_TRACE(Describe(format) + " value " + std::to_string(value));
      ExpectSameAsC(format, value);
    }
  }
}

TEST(FormatAgreesWithC, HalfwayAndLargeFloats) {
  // Ties of the decimal rounding go to the even digit; 0.125 and 2.5 are exact in binary.
  ExpectSameAsC("%.2f|%.0f|%.0f|%.0f|%.1f|%.2e", 0.125, 2.5, 3.5, 0.5, 0.25, 1.125);
  // The first three are ties: 2.5 goes to 2 and 3.5 to 4. The last is none, as 1.0625 lies nearer
  // to 1.06 than to 1.07.
  ExpectSameAsC("%.0e|%.0e|%.1g|%.3g", 2.5, 3.5, 2.5, 1.0625);
  // 301 integer digits, exactly those of the double nearest 1e300.
  ExpectSameAsC("%f", 1e300);
  ExpectSameAsC("%e|%E|%g", 1e300, 1e300, 1e300);
  // The largest double has 309 digits before the point.
  ExpectSameAsC("%f", 1.7976931348623157e308);
  // Precisions past the last non-zero digit of a double: the rest are zeros.
  ExpectSameAsC("%.1100f", 5e-324);
  ExpectSameAsC("%.900e", 5e-324);
  // The exact value of the double 0.1 ends after 55 digits. With '#' the zeros up to 900 digits
  // stay; the next line, without it, must drop them.
  ExpectSameAsC("%#.900g", 0.1);
  ExpectSameAsC("%.800g", 0.1);
  ExpectSameAsC("%.1200f", 1.0 / 3);
  // The text is longer than its width of 40, so no padding may appear.
  ExpectSameAsC("%40.1100f|", 1.5);
}

TEST(FormatAgreesWithC, MixedConversions) {
  // Integers, doubles and pointers alternate, so an argument fetched as the wrong type would upset
  // those after it. %% takes none, which leaves 'z' for %c.
  ExpectSameAsC("%-12s|%6d|%08x|%.3f|%e|%g|%c|%%", "name", -17, 0xABCDu, 3.14159, 6.02e23, 0.0001,
                'z');
  ExpectSameAsC("[%5.1f%%] %s: %u of %u", 99.44, "done", 7u, 9u);
}

}  // namespace
