// The numeric parsers and formatters on arbitrary text. Checked against small models where the
// rules are plain (the syntax checks, the 64-bit decimal readers), that a VT parser's success
// means the text passed its syntax check, that formatting a value and reading it back gives the
// value, and that the formatters stay within the buffer sizes they promise.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/numtext.h"
#include "pyxcfl/xlt.h"
#include "support.h"

namespace {

// Accepts one optional sign, where allowed, then digits up to the terminator. The empty text
// fails, but a lone "-" passes with allowSign: the sign is skipped and the loop finds nothing to
// reject.
bool ModelIsInt(const char* s, bool allowSign) {
  if (*s == '\0') return false;
  if (allowSign && (*s == '-' || *s == '+')) ++s;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// The decimal readers saturate at the range of their type rather than wrapping, so that a
// text past the range never reads as a small valid number.
struct ModelRun {
  // Stops growing once overflow is set and then holds only the leading digits that fitted, so a
  // caller has to look at overflow first.
  u64 magnitude = 0;
  bool negative = false;
  bool overflow = false;
};

// Skips white space, takes at most one sign and reads digits up to the first other character, so "
// +12x" gives 12. A text without digits gives 0.
ModelRun ModelDigits(const char* s, bool allowMinus) {
  ModelRun run;
  while (isspace(static_cast<unsigned char>(*s))) ++s;
  if (*s == '+') {
    ++s;
  } else if (*s == '-') {
    // For the unsigned reader a minus ends the run at magnitude 0: "-5" reads as 0, not as a
    // wrapped value.
    if (!allowMinus) return run;
    run.negative = true;
    ++s;
  }
  for (; *s >= '0' && *s <= '9'; ++s) {
    const u64 digit = static_cast<u64>(*s - '0');
    // The limit is tested before multiplying, so the model itself cannot wrap. With
    // 1844674407370955161 read so far, a next digit 5 has that same number as its limit and fits
    // (UINT64_MAX), while a 6 has a limit one lower and overflows.
    if (run.overflow || run.magnitude > (UINT64_MAX - digit) / 10) {
      run.overflow = true;
    } else {
      run.magnitude = run.magnitude * 10 + digit;
    }
  }
  return run;
}

u64 ModelUnsigned64(const char* s) {
  const ModelRun run = ModelDigits(s, false);
  return run.overflow ? UINT64_MAX : run.magnitude;
}

s64 ModelSigned64(const char* s) {
  const ModelRun run = ModelDigits(s, true);
  if (run.negative) {
    // A magnitude of 2^63 is a valid INT64_MIN but has no positive s64, so it is returned here,
    // before the cast and negation below.
    if (run.overflow || run.magnitude >= (u64{1} << 63)) return INT64_MIN;
    return -static_cast<s64>(run.magnitude);
  }
  if (run.overflow || run.magnitude > static_cast<u64>(INT64_MAX)) return INT64_MAX;
  return static_cast<s64>(run.magnitude);
}

void Parsers(const char* text, u32 maxDigits) {
  // The library's syntax checks return 0 for a valid text, so the result is compared with 0 before
  // it is matched to the model's bool.
  FUZZ_CHECK((IsASCIIIntNum(text, TRUE) == 0) == ModelIsInt(text, true));
  FUZZ_CHECK((IsASCIIIntNum(text, FALSE) == 0) == ModelIsInt(text, false));
  const s32 octal = IsASCIIOctalNum(text);
  FUZZ_CHECK(octal == 0 || octal == 271);
  const s32 hex = IsASCIIHexNum(text, maxDigits);
  FUZZ_CHECK(hex == 0 || hex == 271);
  FUZZ_CHECK(ASCIIToUnSigned64(text) == ModelUnsigned64(text));
  FUZZ_CHECK(ASCIIToSigned64(text) == ModelSigned64(text));
  (void)ASCIIToDouble(text);

  static const u32 kFormats[] = {XLT_FORMAT_DEFAULT, XLT_FORMAT_BINARY, XLT_FORMAT_OCTAL,
                                 XLT_FORMAT_DECIMAL, XLT_FORMAT_HEX, 0x500};
  for (u32 format : kFormats) {
    const bool decimal = format == XLT_FORMAT_DEFAULT || format == XLT_FORMAT_DECIMAL;
    // 12345 is a status that none of the checks accept, so a parser that returns without setting
    // its status fails. It is set again before each call for the same reason.
    s32 status = 12345;
    const s32 s32v = ASCIIToSigned32VT(text, format, &status);
    if (status != 0) FUZZ_CHECK(s32v == 0 && status == 271);
    if (status == 0 && decimal) FUZZ_CHECK(ModelIsInt(text, true));
    status = 12345;
    const u32 u32v = ASCIIToUnSigned32VT(text, format, &status);
    if (status != 0) FUZZ_CHECK(u32v == 0 && status == 271);
    status = 12345;
    const s64 s64v = ASCIIToSigned64VT(text, format, &status);
    // Out-of-range decimal text is reported (290, 291) rather than wrapped.
    if (status != 0) FUZZ_CHECK(s64v == 0 && (status == 271 || status == 1 || status == 290 || status == 291));
    // Success is allowed in the decimal formats only; a 0 status under any other format fails
    // here, whatever the value.
    if (status == 0) FUZZ_CHECK(decimal && s64v == ModelSigned64(text));
    status = 12345;
    const u64 u64v = ASCIIToUnSigned64VT(text, format, &status);
    if (status != 0) FUZZ_CHECK(u64v == 0 && (status == 271 || status == 1 || status == 290 || status == 291));
    if (status == 0 && format == XLT_FORMAT_HEX) {
      // strtoull gets the digits after an optional prefix, so "0x1F" is compared as "1F". text[1]
      // is read only once text[0] is '0', which keeps an empty text from being read past its
      // terminator.
      const char* digits = text + ((text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 2 : 0);
      FUZZ_CHECK(u64v == strtoull(digits, nullptr, 16));
    }
    status = 12345;
    (void)ASCIIToDoubleVT(text, format, &status);
    FUZZ_CHECK(status == 0 || status == 271);
  }
  s32 status = 12345;
  const booln b = ASCIIToBoolnV(text, &status);
  FUZZ_CHECK((status == 0 && (b == TRUE || b == FALSE)) || (status == 271 && b == FALSE));
}

void WideParsers(const std::string& bytes) {
  // The extra unit stays zero and ends the text. An odd last byte is dropped: 5 bytes give two
  // units and the terminator.
  std::vector<u16> units(bytes.size() / 2 + 1, 0);
  memcpy(units.data(), bytes.data(), bytes.size() / 2 * 2);
  (void)UCS2ToSigned32(units.data());
  (void)UCS2ToUnSigned32(units.data());
  (void)UCS2ToSigned64(units.data());
  (void)UCS2ToUnSigned64(units.data());
  (void)UCS2ToDouble(units.data());
}

void Formatters(FuzzedDataProvider& in) {
  const s64 sv = in.ConsumeIntegral<s64>();
  const u64 uv = in.ConsumeIntegral<u64>();
  // The longest texts, "-9223372036854775808" and "18446744073709551615", both have 20 characters,
  // plus the terminator.
  char digits[21];
  char* first = Signed64ToASCII(digits, sv);
  // The returned pointer stands past the sign: for -5 the buffer holds "-5" and first points at
  // the '5'.
  FUZZ_CHECK(strlen(digits) <= 20 && first == digits + (sv < 0));
  FUZZ_CHECK(ASCIIToSigned64(digits) == sv);
  first = UnSigned64ToASCII(digits, uv);
  FUZZ_CHECK(first == digits && ASCIIToUnSigned64(digits) == uv);
  s32 status = 1;
  FUZZ_CHECK(ASCIIToUnSigned64VT(digits, XLT_FORMAT_DECIMAL, &status) == uv && status == 0);

  const s32 v32 = in.ConsumeIntegral<s32>();
  const u32 radix = in.ConsumeIntegralInRange<u32>(0, 20);
  char text[33];
  const s32 written = ltoa(v32, text, radix);
  FUZZ_CHECK(written >= 0 && written <= 32 && strlen(text) == static_cast<size_t>(written));
  char expected[40];
  // Radix 16 and 8 print the 32-bit pattern, so -1 is "ffffffff" in hex. Radix 2 is checked
  // separately below, and every other radix, 0 and 1 included, is expected to print signed
  // decimal.
  if (radix == 16) snprintf(expected, sizeof expected, "%x", static_cast<unsigned>(v32));
  else if (radix == 8) snprintf(expected, sizeof expected, "%o", static_cast<unsigned>(v32));
  else if (radix == 2) expected[0] = '\0';
  else snprintf(expected, sizeof expected, "%d", v32);
  if (radix != 2) FUZZ_CHECK(strcmp(text, expected) == 0);
  else FUZZ_CHECK(v32 == 0 ? written == 0 : strtoul(text, nullptr, 2) == static_cast<u32>(v32));

  // The ustring formatters, a size query then an exact destination.
  const int kind = in.ConsumeIntegralInRange<int>(0, 3);
  const s32 precision = in.ConsumeIntegralInRange<s32>(-20, 400);
  double dv;
  const u64 bits = in.ConsumeIntegral<u64>();
  // Copying raw bits lets NaN, the infinities and denormals occur as well as ordinary numbers.
  memcpy(&dv, &bits, sizeof dv);
  // The random shift brings times down to all magnitudes; an unshifted 64-bit value would hardly
  // ever fall within the years checked below.
  const time_t when = static_cast<time_t>(in.ConsumeIntegral<s64>() >> in.ConsumeIntegralInRange<int>(0, 63));
  auto run = [&](u16* dest, u32* size) -> s32 {
    switch (kind) {
      case 0: return UCS2Signed32ToStr(v32, radix, dest, size);
      case 1: return UCS2UnSigned32ToStr(static_cast<u32>(v32), radix, dest, size);
      case 2: return UCS2DoubleToStr(dv, precision, dest, size);
      default: return UCS2TimeToStr(&when, dest, size);
    }
  };
  u32 need = 0;
  const s32 query = run(nullptr, &need);
  FUZZ_CHECK(query == 0 || query == -1);
  if (query == 0) {
    // The size is in bytes and includes the two-byte terminator, so the last unit is at need / 2 -
    // 1.
    FUZZ_CHECK(need >= 2 && need % 2 == 0);
    u16* exact = static_cast<u16*>(malloc(need));
    u32 size = need;
    FUZZ_CHECK(run(exact, &size) == 0 && size == need && exact[need / 2 - 1] == 0);
    // One unit too few has to be refused with -1; for an empty text that is a size of 0.
    size = need - 2;
    FUZZ_CHECK(run(exact, &size) == -1);
    free(exact);
  }

  const u32 destSize = in.ConsumeIntegralInRange<u32>(0, 64);
  char* dest = static_cast<char*>(malloc(destSize == 0 ? 1 : destSize));
  const s32 timeStatus = TimeToUTF8Str(&when, dest, destSize);
  if (timeStatus == 0 && destSize > 0) FUZZ_CHECK(strlen(dest) < destSize);
  // Years 1970 to 9999 print in the 24 characters of the C runtime's ctime (here in UTC).
  char expectedTime[64];
  if (when >= 0 && when <= 253402300799 && destSize > 0 && ctime_r(&when, expectedTime) != nullptr) {
    // ctime_r puts a newline at index 24, which the library's text is not expected to have.
    expectedTime[24] = '\0';
    FUZZ_CHECK(timeStatus == 0);
    // A short destination gets a cut text, not a refusal: with destSize 10 the first 9 characters
    // and a terminator are expected.
    FUZZ_CHECK(strncmp(dest, expectedTime, destSize - 1) == 0 && strlen(dest) == std::min<size_t>(24, destSize - 1));
  }
  const s32 stored = DoubleToASCII(dest, destSize, dv);
  FUZZ_CHECK(stored >= 0 && (destSize == 0 || static_cast<u32>(stored) < destSize));
  free(dest);
  char bits32[33];
  const s32 n = dec2bin(bits32, static_cast<u32>(v32));
  FUZZ_CHECK(n >= 0 && n <= 32 && strlen(bits32) == static_cast<size_t>(n));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Set before the first input so that the expected times do not depend on the machine's zone;
  // tzset makes the C runtime take up the new value.
  setenv("TZ", "UTC", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const u32 maxDigits = in.ConsumeIntegralInRange<u32>(0, 20);
  Formatters(in);
  // Taken last because it empties the provider. Parsers sees the text up to its first zero byte,
  // WideParsers all the bytes.
  const std::string rest = in.ConsumeRemainingBytesAsString();
  Parsers(rest.c_str(), maxDigits);
  WideParsers(rest);
  return 0;
}
