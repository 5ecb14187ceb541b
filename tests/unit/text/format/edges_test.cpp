// Where the library's formatter deliberately differs from the C library's, and the buffer and
// result contract of its entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "pyxcfl/format.h"

namespace {

constexpr char kGuard = '\x7F';
constexpr u32 kUntouched = 0xA5A5A5A5;

struct Output {
  std::string text;    // the bytes before the terminator (or all of them when there is none)
  s32 result;
  u32 truncated;
  bool terminated;     // a NUL follows the stored characters
};

// Formats into a buffer of bufSize bytes followed by guard bytes that must stay untouched.
Output Format(u32 bufSize, const char* format, ...) {
  std::vector<char> buffer(bufSize + 16, kGuard);
  Output out{};
  out.truncated = kUntouched;
  va_list args;
  va_start(args, format);
  out.result = OSvsnprintf(buffer.data(), bufSize, &out.truncated, format, args);
  va_end(args);
  for (std::size_t n = bufSize; n < buffer.size(); ++n) {
    EXPECT_EQ(buffer[n], kGuard) << "byte " << n << " past the buffer was written";
  }
  std::size_t stored = out.result >= 0 ? static_cast<std::size_t>(out.result) : 0;
  out.terminated = stored < bufSize && buffer[stored] == '\0';
  out.text.assign(buffer.data(), stored <= bufSize ? stored : bufSize);
  return out;
}

template <typename... Args>
std::string Text(const char* format, Args... args) {
  char buffer[512];
  s32 stored = OSsnprintf(buffer, sizeof buffer, format, args...);
  return std::string(buffer, stored >= 0 ? static_cast<std::size_t>(stored) : 0);
}

TEST(FormatBuffer, ResultIsTheStoredCountAndTheFlagTellsTruncation) {
  Output out = Format(8, "%d", 123456789);
  EXPECT_EQ(out.text, "1234567");
  EXPECT_EQ(out.result, 7);
  EXPECT_TRUE(out.terminated);
  EXPECT_EQ(out.truncated, 1u);

  char plain[8];
  EXPECT_EQ(OSsnprintf(plain, sizeof plain, "%d", 123456789), 7);
  EXPECT_STREQ(plain, "1234567");

  // Exactly full is not truncated; one character more is.
  out = Format(8, "%s", "1234567");
  EXPECT_EQ(out.result, 7);
  EXPECT_EQ(out.truncated, 0u);
  out = Format(8, "%s", "12345678");
  EXPECT_EQ(out.result, 7);
  EXPECT_EQ(out.truncated, 1u);
  // The flag is cleared at the start of every call.
  out = Format(8, "ok");
  EXPECT_EQ(out.text, "ok");
  EXPECT_EQ(out.truncated, 0u);
  // Padding and literal text count as output too.
  EXPECT_EQ(Format(4, "%6d", 1).truncated, 1u);
  EXPECT_EQ(Format(4, "abcd").text, "abc");
}

TEST(FormatBuffer, SizeZeroStoresNothingAndSizeOneOnlyTheTerminator) {
  Output out = Format(0, "abc");
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.truncated, 1u);  // Format checks that not even a NUL was written
  out = Format(0, "");
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.truncated, 0u);
  out = Format(0, "%s", "");
  EXPECT_EQ(out.truncated, 0u);

  out = Format(1, "abc");
  EXPECT_EQ(out.result, 0);
  EXPECT_TRUE(out.terminated);
  EXPECT_EQ(out.truncated, 1u);
  out = Format(1, "");
  EXPECT_TRUE(out.terminated);
  EXPECT_EQ(out.truncated, 0u);
}

TEST(FormatBuffer, NullBufferIsMeasuredAsIfFilled) {
  EXPECT_EQ(OSsnprintf(nullptr, 100, "%d-%s", 42, "abc"), 6);
  EXPECT_EQ(OSsnprintf(nullptr, 4, "%d-%s", 42, "abc"), 3);
  EXPECT_EQ(OSsnprintf(nullptr, 0, "%d", 42), 0);
  int count = -1;
  EXPECT_EQ(OSsnprintf(nullptr, 3, "abcdef%n", &count), 2);
  EXPECT_EQ(count, 6);
  // A null format is an empty one.
  char buffer[4] = "zzz";
  EXPECT_EQ(OSsnprintf(buffer, sizeof buffer, nullptr), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(FormatBuffer, HugeWidthsCostNoTimeAndDoNotOverflow) {
  Output out = Format(16, "%*d|", INT_MIN, 5);  // left adjusted, width INT_MAX
  EXPECT_EQ(out.text, "5              ");
  EXPECT_EQ(out.truncated, 1u);
  out = Format(8, "%2147483647d", 7);
  EXPECT_EQ(out.text, "       ");
  out = Format(8, "%99999999999999999999d|%.99999999999999999999d", 7, 7);
  EXPECT_EQ(out.text, "       ");
  out = Format(8, "%.2147483647f", 1.0);
  EXPECT_EQ(out.text, "1.00000");
  out = Format(8, "%.2147483647e", 1.0);
  EXPECT_EQ(out.text, "1.00000");
}

TEST(FormatConversions, LayoutCasesOfTheFormat) {
  EXPECT_EQ(Text("%5s|%-5s|", "ab", "cd"), "   ab|cd   |");
  EXPECT_EQ(Text("%+d % d %+ d", 5, 5, 5), "+5  5 +5");
  EXPECT_EQ(Text("%#x %#X %#o %x", 255, 255, 8, 0), "0xff 0XFF 010 0");
  EXPECT_EQ(Text("[%.0d][%5.0d]", 0, 0), "[][     ]");
  EXPECT_EQ(Text("%.3s", "abcdef"), "abc");
  // With a precision the text need not be terminated within it.
  const char unterminated[3] = {'x', 'y', 'z'};
  EXPECT_EQ(Text("%.3s|%.2s", unterminated, unterminated), "xyz|xy");
}

TEST(FormatConversions, DocumentedDifferencesFromTheCLibrary) {
  const struct {
    std::string got;
    const char* expected;
  } cases[] = {
      // Pointers: 0x and hex digits, also for null.
      {Text("%p", static_cast<void*>(nullptr)), "0x0"},
      {Text("%5p|%-5p|", static_cast<void*>(nullptr), static_cast<void*>(nullptr)), "  0x0|0x0  |"},
      {Text("%+p", reinterpret_cast<void*>(0x1f)), "0x1f"},
      // A null text prints (null), cut by a precision like any text.
      {Text("%s", static_cast<const char*>(nullptr)), "(null)"},
      {Text("%.3s|%8s", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)),
       "(nu|  (null)"},
      // '0' pads every conversion with zeros, texts too; '-' wins over it.
      {Text("%05s|%03c|%-05s|", "ab", 'c', "ab"), "000ab|00c|ab   |"},
      // Unknown letters and '%' print as themselves in their field, taking no argument.
      {Text("%q", 1), "q"},
      {Text("%%|%5%|%-3%|", 1), "%|    %|%  |"},
      {Text("%w%d", 7), "w7"},
      {Text("%qd|%jd|%zd|%F", 1), "qd|jd|zd|F"},
      {Text("abc%"), "abc"},
      {Text("abc%-5"), "abc"},
      // D, U and O are ld, lu and lo.
      {Text("%D|%U|%O|%5D", -5, 4000000000u, 8u, 12), "-5|4000000000|10|   12"},
      {Text("%hD", 70000), "70000"},
      // A second 'l' changes nothing, and 'l' wins over 'h'.
      {Text("%lld|%hld|%lhu", 1, 70000, 70000u), "1|70000|70000"},
      // %#.0o of zero: the alternate form's 0 is the only digit.
      {Text("%#.0o|%#o", 0u, 0u), "0|0"},
      // Negative zero prints without a sign.
      {Text("%f|%e|%g|%+f", -0.0, -0.0, -0.0, -0.0), "0.000000|0.000000e+00|0|+0.000000"},
      // The rounding that adds a digit to 999999.5 leaves %#g its six digits.
      {Text("%g|%#g|%f|%.0f", 999999.5, 999999.5, 999999.5, 999999.5),
       "1e+06|1.00000e+06|999999.500000|1000000"},
      // 'L' is accepted but the argument is a double.
      {Text("%Lf|%Le", 1.5, 1.5), "1.500000|1.500000e+00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatConversions, InfinityAndNaN) {
  const double inf = INFINITY;
  const double nan = std::nan("");
  const struct {
    std::string got;
    const char* expected;
  } cases[] = {
      {Text("%f|%e|%E|%g|%G", inf, inf, inf, inf, inf), "Inf|Inf|Inf|Inf|Inf"},
      {Text("%f|%E|%g", -inf, -inf, -inf), "-Inf|-Inf|-Inf"},
      {Text("%f|%e|%G", nan, nan, nan), "NaN|NaN|NaN"},
      {Text("%f", -nan), "NaN"},
      // The precision does not apply; width and flags do.
      {Text("%8.2e|%-6.1f|%.0g", inf, inf, nan), "     Inf|Inf   |NaN"},
      {Text("%+f|% f|%+f", inf, inf, nan), "+Inf| Inf|+NaN"},
      {Text("%06f|%+07e", inf, -inf), "000Inf|-000Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatConversions, FloatCasesOfTheFormat) {
  EXPECT_EQ(Text("%e|%E|%.2e|%e", 12345.678, 0.0001, 0.5, 0.0),
            "1.234568e+04|1.000000E-04|5.00e-01|0.000000e+00");
  EXPECT_EQ(Text("%f|%f", 2.5, -0.0), "2.500000|0.000000");
  EXPECT_EQ(Text("%g|%g|%g|%g|%#g", 0.0001, 0.00001, 123456789.0, 100.0, 100.0),
            "0.0001|1e-05|1.23457e+08|100|100.000");
  // %.0f has no decimal point, also for values that round to 0.
  EXPECT_EQ(Text("%.0f|%.0f|%.0f|%#.0f", 0.3, 0.5, 0.7, 0.3), "0|0|1|0.");
}

TEST(FormatConversions, CountStoresEverythingProducedAlsoWhenCut) {
  int count = -1;
  Output out = Format(3, "abc%n", &count);
  EXPECT_EQ(out.text, "ab");
  EXPECT_EQ(count, 3);
  short shortCount = -1;
  s32 longCount = -1;
  EXPECT_EQ(Text("%5d%hn|%s%ln", 1, &shortCount, "xyz", &longCount), "    1|xyz");
  EXPECT_EQ(shortCount, 5);
  EXPECT_EQ(longCount, 9);
  // A null target is skipped; the arguments after it are still taken in order.
  EXPECT_EQ(Text("a%nb%d", static_cast<int*>(nullptr), 4), "ab4");
}

TEST(FormatConversions, Ucs2TextsPrintAsUtf8) {
  const ustring accented[] = {0x00E9, 0};
  const ustring ab[] = {'a', 'b', 0};
  const ustring smiling[] = {0x0041, 0xD83D, 0xDE00, 0};
  EXPECT_EQ(Text("%S", accented), "\xC3\xA9");
  EXPECT_EQ(Text("%S", static_cast<const ustring*>(nullptr)), "(null)");
  EXPECT_EQ(Text("%S|%S", smiling, ab), "A\xF0\x9F\x98\x80|ab");
  // Precision and width count the UTF-8 bytes, as for %s.
  EXPECT_EQ(Text("%5S|%-5S|%.1S|%.5S", ab, ab, ab, static_cast<const ustring*>(nullptr)),
            "   ab|ab   |a|(null");
  EXPECT_EQ(Text("%4S|", accented), "  \xC3\xA9|");
}

TEST(FormatConversions, AnUnconvertibleUcs2TextEndsTheOutput) {
  const ustring loneLowSurrogate[] = {0x0041, 0xDC00, 0};
  const ustring ab[] = {'a', 'b', 0};
  Output out = Format(32, "ab%S%Scd%d", ab, loneLowSurrogate, 5);
  EXPECT_EQ(out.text, "abab");
  EXPECT_EQ(out.result, 4);
  EXPECT_TRUE(out.terminated);
  EXPECT_EQ(out.truncated, 0u);
}

TEST(FormatWidths, IntegerArgumentsAre32Bits) {
#if defined(__i386__)
  // A 64-bit argument fills two words: %lld takes the low one, the next conversion the high one.
  EXPECT_EQ(Text("%lld|%d|%d", 1LL, 7, 8), "1|0|7");
  EXPECT_EQ(Text("%lld|%d", 0x0000000500000001LL, 9), "1|5");
#else
  // Each argument fills one slot; a 64-bit long prints its low 32 bits.
  EXPECT_EQ(Text("%lld|%d", 1LL, 7), "1|7");
  EXPECT_EQ(Text("%ld|%lu|%lx|%d", 0x0000000500000001L, 0xFFFFFFFF00000002UL, -1L, 9),
            "1|2|ffffffff|9");
#endif
  EXPECT_EQ(Text("%ld|%lu", -5L, 3000000000UL), "-5|3000000000");
}

// The engine itself: glibc exports an unrelated __vsnprintf, so it is looked up by version.
using Engine = s32 (*)(astring*, u32, u32*, const astring*, va_list);

Engine LibraryEngine() {
  void* library = dlopen("libpyxcfl.so.7", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  void* engine = dlvsym(library, "__vsnprintf", "PYXCFL_7");
  dlclose(library);
  return reinterpret_cast<Engine>(engine);
}

s32 CallEngine(Engine engine, astring* buffer, u32 size, u32* truncated, const char* format, ...) {
  va_list args;
  va_start(args, format);
  s32 stored = engine(buffer, size, truncated, format, args);
  va_end(args);
  return stored;
}

TEST(FormatEngine, TheExportedEngineIsTheLibrarysOwn) {
  Engine engine = LibraryEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(reinterpret_cast<void*>(engine), dlsym(RTLD_DEFAULT, "vsnprintf"));
  char buffer[16];
  u32 truncated = kUntouched;
  EXPECT_EQ(CallEngine(engine, buffer, sizeof buffer, &truncated, "%p|%d", nullptr, 12), 6);
  EXPECT_STREQ(buffer, "0x0|12");
  EXPECT_EQ(truncated, 0u);
  EXPECT_EQ(CallEngine(engine, buffer, 4, &truncated, "%s", "abcdef"), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(truncated, 1u);
}

}  // namespace
