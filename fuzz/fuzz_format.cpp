// The formatter against glibc's vsnprintf on formats where both must print the same text:
// the C conversions d i u o x X c s e E f g G p (not null) and %%, with the flags, widths,
// precisions and 'h' that C defines for them, and %S of UCS-2 texts against %s of their UTF-8
// forms. The format is built from the input so that it never leaves that
// subset; any difference in the text, the stored count or the truncation flag is a finding.
//
// Left out on purpose, because the engine's own rules differ from C there: infinities and NaN
// ("Inf" and "NaN"), negative zero (printed without its sign), %p of null (0x0), %n, 'l'
// and 'L', '#' with an octal zero of precision 0, and the sign flags on unsigned conversions.
//
// Arguments: on x86_64 integer and pointer arguments travel in their own registers and on the
// stack, floating ones in xmm0-xmm7; with at most eight doubles the stack holds only the
// integer slots in order, so one call with a fixed list of integer slots and eight doubles
// serves any mix of conversions, each reading the next slot of its class.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "support.h"
#include "pyxcfl/format.h"

static_assert(sizeof(void*) == 8 && sizeof(long) == 8, "built for x86_64 only");

namespace {

constexpr int kIntSlots = 12;
constexpr int kDoubleSlots = 8;

struct Args {
  long ints[kIntSlots] = {};
  long theirInts[kIntSlots] = {};  // the same, but a %S text given to glibc as its UTF-8 form
  double doubles[kDoubleSlots] = {};
  int nextInt = 0;
  int nextDouble = 0;
};

s32 Ours(char* buf, u32 size, u32* truncated, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const s32 result = OSvsnprintf(buf, size, truncated, format, ap);
  va_end(ap);
  return result;
}

int Theirs(char* buf, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int result = vsnprintf(buf, size, format, ap);
  va_end(ap);
  return result;
}

const char* const kStrings[] = {"", "a", "abc", "hello world", "\xC3\xA9t\xC3\xA9", "%d%s",
                                "0123456789abcdefghijklmnopqrstuvwxyz"};

// UCS-2 texts for %S and their UTF-8 forms, which glibc prints with %s.
const u16 kWide0[] = {0};
const u16 kWide1[] = {'a', 'b', 0};
const u16 kWide2[] = {0xE9, 't', 0xE9, 0};
const u16 kWide3[] = {0x41, 0xD83D, 0xDE00, 0x20AC, 0};
const u16 kWide4[] = {0x7FF, 0x800, 0xFFFF, 'z', 0};
const u16* const kWides[] = {kWide0, kWide1, kWide2, kWide3, kWide4};
const char* const kWidesUtf8[] = {"", "ab", "\xC3\xA9t\xC3\xA9", "A\xF0\x9F\x98\x80\xE2\x82\xAC",
                                  "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBFz"};

double PickDouble(FuzzedDataProvider& in) {
  double value;
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {  // any bit pattern, subnormals included
      const uint64_t bits = in.ConsumeIntegral<uint64_t>();
      memcpy(&value, &bits, sizeof value);
      break;
    }
    case 1:  // small decimals, where rounding ties live
      value = in.ConsumeIntegralInRange<int>(-100000, 100000) / 8.0;
      break;
    case 2:
      value = std::ldexp(static_cast<double>(in.ConsumeIntegral<int32_t>()),
                         in.ConsumeIntegralInRange<int>(-1100, 1000));
      break;
    default:
      value = in.ConsumeIntegralInRange<int>(-1000, 1000) * std::pow(10.0, in.ConsumeIntegralInRange<int>(-30, 30));
      break;
  }
  if (!std::isfinite(value) || value == 0.0) value = 0.0;  // also turns -0 into +0
  return value;
}

// Appends one conversion to the format and its arguments to the slots; false when the slots
// are used up.
bool AddConversion(FuzzedDataProvider& in, std::string& format, std::string& theirFormat,
                   Args& args) {
  static const char kConversions[] = "diuoxXcseEfgG%Sp";
  const char conv = kConversions[in.ConsumeIntegralInRange<size_t>(0, sizeof kConversions - 2)];
  if (conv == '%') {
    format += "%%";
    theirFormat += "%%";
    return true;
  }
  const bool isFloat = strchr("eEfgG", conv) != nullptr;
  const bool isSigned = conv == 'd' || conv == 'i';
  const bool isInt = strchr("diuoxX", conv) != nullptr;
  const unsigned flags = in.ConsumeIntegral<uint8_t>();
  bool alt = (flags & 1) && (isFloat || conv == 'o' || conv == 'x' || conv == 'X');
  const bool left = flags & 2;
  const bool plus = (flags & 4) && (isSigned || isFloat);
  const bool space = (flags & 8) && (isSigned || isFloat);
  const bool zero = (flags & 16) && (isInt || isFloat);
  const int widthKind = in.ConsumeIntegralInRange<int>(0, 2);  // none, digits, '*'
  const int precKind = conv == 'c' || conv == 'p' ? 0 : in.ConsumeIntegralInRange<int>(0, 3);
  const bool isShort = isInt && in.ConsumeBool() && in.ConsumeBool();

  int needInts = (widthKind == 2) + (precKind == 2) + (isFloat ? 0 : 1);
  if (args.nextInt + needInts > kIntSlots || (isFloat && args.nextDouble >= kDoubleSlots)) {
    return false;
  }
  int precision = -1;
  std::string conversion = "%";
  if (alt) conversion += '#';
  if (left) conversion += '-';
  if (plus) conversion += '+';
  if (space) conversion += ' ';
  if (zero) conversion += '0';
  if (widthKind == 1) {
    conversion += std::to_string(in.ConsumeIntegralInRange<int>(1, 400));
  } else if (widthKind == 2) {
    conversion += '*';
    args.ints[args.nextInt] = args.theirInts[args.nextInt] = in.ConsumeIntegralInRange<int>(-400, 400);
    ++args.nextInt;
  }
  if (precKind == 1) {
    precision = in.ConsumeIntegralInRange<int>(0, isFloat ? 60 : 400);
    conversion += "." + std::to_string(precision);
  } else if (precKind == 2) {
    conversion += ".*";
    const int value = in.ConsumeIntegralInRange<int>(-5, isFloat ? 60 : 400);
    args.ints[args.nextInt] = args.theirInts[args.nextInt] = value;
    ++args.nextInt;
    precision = value < 0 ? -1 : value;
  } else if (precKind == 3) {
    conversion += '.';
    precision = 0;
  }
  if (isShort) conversion += 'h';
  conversion += conv;

  if (isFloat) {
    args.doubles[args.nextDouble++] = PickDouble(in);
  } else if (conv == 's') {
    args.ints[args.nextInt] = args.theirInts[args.nextInt] = reinterpret_cast<long>(
        kStrings[in.ConsumeIntegralInRange<size_t>(0, sizeof kStrings / sizeof *kStrings - 1)]);
    ++args.nextInt;
  } else if (conv == 'S') {
    const size_t which = in.ConsumeIntegralInRange<size_t>(0, sizeof kWides / sizeof *kWides - 1);
    args.ints[args.nextInt] = reinterpret_cast<long>(kWides[which]);
    args.theirInts[args.nextInt] = reinterpret_cast<long>(kWidesUtf8[which]);
    ++args.nextInt;
  } else if (conv == 'p') {
    long value = in.ConsumeIntegral<long>();
    if (value == 0) value = 1;  // glibc prints (nil)
    args.ints[args.nextInt] = args.theirInts[args.nextInt] = value;
    ++args.nextInt;
  } else {
    long value = in.ConsumeIntegral<int32_t>();
    if (conv == 'c' && value == 0) value = 'x';  // a NUL would end glibc's text for strlen only
    if (conv == 'o' && alt && precision == 0 && static_cast<unsigned>(value) == 0) value = 1;
    args.ints[args.nextInt] = args.theirInts[args.nextInt] = value;
    ++args.nextInt;
  }
  format += conversion;
  if (conv == 'S') conversion.back() = 's';
  theirFormat += conversion;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Args args;
  std::string format, theirFormat;
  const int pieces = in.ConsumeIntegralInRange<int>(1, 8);
  for (int i = 0; i < pieces && in.remaining_bytes() > 0; ++i) {
    if (in.ConsumeBool()) {
      std::string literal = in.ConsumeRandomLengthString(8);
      for (char& c : literal) {
        if (c == '%' || c == '\0') c = '.';
      }
      format += literal;
      theirFormat += literal;
    }
    if (!AddConversion(in, format, theirFormat, args)) break;
  }
  const u32 bufSize = in.ConsumeIntegralInRange<u32>(0, 1200);

  const long* t = args.theirInts;
  const long* i = args.ints;
  const double* d = args.doubles;
  char expected[8192];
  const int full = Theirs(expected, sizeof expected, theirFormat.c_str(), t[0], t[1], t[2], t[3],
                          t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], d[0], d[1], d[2], d[3],
                          d[4], d[5], d[6], d[7]);
  FUZZ_CHECK(full >= 0 && full < static_cast<int>(sizeof expected));

  // An exact-size heap buffer, so that a write past bufSize is an ASan report.
  char* buf = static_cast<char*>(malloc(bufSize == 0 ? 1 : bufSize));
  memset(buf, 0x5A, bufSize == 0 ? 1 : bufSize);
  u32 truncated = 7;
  const s32 stored = Ours(buf, bufSize, &truncated, format.c_str(), i[0], i[1],
                          i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11], d[0], d[1],
                          d[2], d[3], d[4], d[5], d[6], d[7]);
  const int room = bufSize == 0 ? 0 : static_cast<int>(bufSize) - 1;
  const int fits = full < room ? full : room;
  if (stored != fits || (bufSize > 0 && memcmp(buf, expected, fits) != 0) ||
      (bufSize > 0 && buf[fits] != '\0') || truncated != (full > room ? 1u : 0u)) {
    fprintf(stderr, "format \"%s\" bufSize %u\n  glibc (%d): \"%.*s\"\n  ours  (%d, truncated %u): \"%.*s\"\n",
            format.c_str(), bufSize, full, full, expected, stored, truncated, bufSize > 0 ? stored : 0, buf);
    FUZZ_CHECK(!"formatter differs from glibc");
  }
  if (bufSize == 0) FUZZ_CHECK(buf[0] == 0x5A);  // nothing stored at all

  // A null buffer stores nothing and counts as if it stored.
  const s32 counted = Ours(nullptr, bufSize, nullptr, format.c_str(), i[0], i[1], i[2], i[3], i[4],
                           i[5], i[6], i[7], i[8], i[9], i[10], i[11], d[0], d[1], d[2], d[3], d[4],
                           d[5], d[6], d[7]);
  FUZZ_CHECK(counted == fits);
  free(buf);
  return 0;
}
