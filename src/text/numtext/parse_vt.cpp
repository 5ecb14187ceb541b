// VT parsers: the text is first checked against the requested form, then read, and the caller
// learns through a status whether it was a value of that form.
#include <cstdint>

#include "pyxcfl/numtext.h"
#include "text/numtext/internal.h"

namespace pyxcfl {
namespace {

enum class Form { kDecimal, kOctal, kHex, kUnknown };

Form FormOf(u32 format) {
  switch (format) {
    case XLT_FORMAT_DEFAULT:
    case XLT_FORMAT_DECIMAL:
      return Form::kDecimal;
    case XLT_FORMAT_OCTAL:
      return Form::kOctal;
    case XLT_FORMAT_HEX:
      return Form::kHex;
    default:
      return Form::kUnknown;
  }
}

// Every VT parser gives 0 along with a status other than success.
template <typename Value>
Value Report(s32* pStatus, SUPT_STATUS status, Value value) {
  if (pStatus != nullptr) *pStatus = status;
  return status == SUPT_STATUS_SUCCESS ? value : Value{};
}

// The check and base of a 32-bit read in the given form.
struct Checked32 {
  SUPT_STATUS status;
  unsigned base;
};

Checked32 Check32(const astring* text, u32 format) {
  switch (FormOf(format)) {
    case Form::kDecimal:
      return {IsASCIIIntNum(text, TRUE), 10};
    case Form::kOctal:
      return {IsASCIIOctalNum(text), 8};
    case Form::kHex:
      return {IsASCIIHexNum(text, 8), 16};
    case Form::kUnknown:
      break;
  }
  return {SUPT_STATUS_INVALID_ARGUMENT, 10};
}

constexpr u64 kSigned64Magnitude = u64{1} << 63;  // |INT64_MIN|

// Texts past the 64-bit range are reported rather than wrapped into a valid-looking value.
SUPT_STATUS Signed64RangeStatus(const numtext::DigitRun& run) {
  if (run.negative) {
    return run.overflow || run.magnitude > kSigned64Magnitude ? SUPT_STATUS_VALUE_TOO_SMALL
                                                              : SUPT_STATUS_SUCCESS;
  }
  return run.overflow || run.magnitude > static_cast<u64>(INT64_MAX) ? SUPT_STATUS_VALUE_TOO_LARGE
                                                                     : SUPT_STATUS_SUCCESS;
}

SUPT_STATUS Unsigned64RangeStatus(const numtext::DigitRun& run) {
  if (run.negative && (run.overflow || run.magnitude != 0)) return SUPT_STATUS_VALUE_TOO_SMALL;
  return run.overflow ? SUPT_STATUS_VALUE_TOO_LARGE : SUPT_STATUS_SUCCESS;
}

s64 Signed64Of(const numtext::DigitRun& run) {
  // Only called in range: the magnitude of INT64_MIN negates through u64 without overflow.
  return run.negative ? static_cast<s64>(0 - run.magnitude) : static_cast<s64>(run.magnitude);
}

numtext::DigitRun ReadCheckedDecimal(const astring* text) {
  return numtext::ReadDigits(text, {10, true, UINT64_MAX});
}

// A hex text of up to 16 digits, read in two 32-bit halves: the last 8 digits are the low
// word, any digits before them the high word.
u64 ReadHex64(const astring* text) {
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  std::size_t digits = 0;
  while (text[digits] != '\0') ++digits;
  if (digits <= 8) return numtext::TextToULong32(text, 16);
  std::size_t highDigits = digits - 8;
  char high[9] = "00000000";
  for (std::size_t i = 0; i < highDigits; ++i) high[8 - highDigits + i] = text[i];
  u64 highWord = numtext::TextToULong32(high, 16);
  u64 lowWord = numtext::TextToULong32(text + highDigits, 16);
  return highWord << 32 | lowWord;
}

// The x87 unit of i386 holds every s64 exactly, and a converted value could reach the caller
// with more precision than a double has. The store through memory rounds it once, to the
// double that x86_64 gives too.
d64 RoundedToDouble(s64 value) {
  volatile d64 rounded = static_cast<d64>(value);
  return rounded;
}

bool EqualsIgnoringAsciiCase(const char* text, const char* word) {
  for (; *word != '\0'; ++text, ++word) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *word) return false;
  }
  return *text == '\0';
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 ASCIIToSigned32VT(const astring* pText, u32 format, s32* pStatus) {
  pyxcfl::Checked32 checked = pyxcfl::Check32(pText, format);
  if (checked.status != SUPT_STATUS_SUCCESS) return pyxcfl::Report<s32>(pStatus, checked.status, 0);
  return pyxcfl::Report(pStatus, SUPT_STATUS_SUCCESS,
                        pyxcfl::numtext::TextToLong32(pText, checked.base));
}

u32 ASCIIToUnSigned32VT(const astring* pText, u32 format, s32* pStatus) {
  pyxcfl::Checked32 checked = pyxcfl::Check32(pText, format);
  if (checked.status != SUPT_STATUS_SUCCESS) return pyxcfl::Report<u32>(pStatus, checked.status, 0);
  return pyxcfl::Report(pStatus, SUPT_STATUS_SUCCESS,
                        pyxcfl::numtext::TextToULong32(pText, checked.base));
}

s64 ASCIIToSigned64VT(const astring* pText, u32 format, s32* pStatus) {
  switch (pyxcfl::FormOf(format)) {
    case pyxcfl::Form::kDecimal:
      break;
    case pyxcfl::Form::kOctal:
    case pyxcfl::Form::kHex:
      return pyxcfl::Report<s64>(pStatus, SUPT_STATUS_NOT_SUPPORTED, 0);
    case pyxcfl::Form::kUnknown:
      return pyxcfl::Report<s64>(pStatus, SUPT_STATUS_INVALID_ARGUMENT, 0);
  }
  SUPT_STATUS status = IsASCIIIntNum(pText, TRUE);
  if (status != SUPT_STATUS_SUCCESS) return pyxcfl::Report<s64>(pStatus, status, 0);
  pyxcfl::numtext::DigitRun run = pyxcfl::ReadCheckedDecimal(pText);
  return pyxcfl::Report(pStatus, pyxcfl::Signed64RangeStatus(run), pyxcfl::Signed64Of(run));
}

u64 ASCIIToUnSigned64VT(const astring* pText, u32 format, s32* pStatus) {
  switch (pyxcfl::FormOf(format)) {
    case pyxcfl::Form::kDecimal:
      break;
    case pyxcfl::Form::kHex: {
      SUPT_STATUS status = IsASCIIHexNum(pText, 16);
      if (status != SUPT_STATUS_SUCCESS) return pyxcfl::Report<u64>(pStatus, status, 0);
      return pyxcfl::Report(pStatus, SUPT_STATUS_SUCCESS, pyxcfl::ReadHex64(pText));
    }
    case pyxcfl::Form::kOctal:
      return pyxcfl::Report<u64>(pStatus, SUPT_STATUS_NOT_SUPPORTED, 0);
    case pyxcfl::Form::kUnknown:
      return pyxcfl::Report<u64>(pStatus, SUPT_STATUS_INVALID_ARGUMENT, 0);
  }
  SUPT_STATUS status = IsASCIIIntNum(pText, TRUE);
  if (status != SUPT_STATUS_SUCCESS) return pyxcfl::Report<u64>(pStatus, status, 0);
  pyxcfl::numtext::DigitRun run = pyxcfl::ReadCheckedDecimal(pText);
  return pyxcfl::Report(pStatus, pyxcfl::Unsigned64RangeStatus(run), run.magnitude);
}

// Never fails on a text: what is not a decimal integer is read as floating point.
d64 ASCIIToDoubleVT(const astring* pText, u32 format, s32* pStatus) {
  if (pText == nullptr) return pyxcfl::Report(pStatus, SUPT_STATUS_INVALID_ARGUMENT, 0.0);
  s32 status = SUPT_STATUS_SUCCESS;
  s64 integer = ASCIIToSigned64VT(pText, format, &status);
  d64 value =
      status == SUPT_STATUS_SUCCESS ? pyxcfl::RoundedToDouble(integer) : ASCIIToDouble(pText);
  return pyxcfl::Report(pStatus, SUPT_STATUS_SUCCESS, value);
}

booln ASCIIToBoolnV(const astring* pText, s32* pStatus) {
  if (pText != nullptr && pyxcfl::EqualsIgnoringAsciiCase(pText, "true")) {
    return pyxcfl::Report<booln>(pStatus, SUPT_STATUS_SUCCESS, TRUE);
  }
  SUPT_STATUS status = pText != nullptr && pyxcfl::EqualsIgnoringAsciiCase(pText, "false")
                           ? SUPT_STATUS_SUCCESS
                           : SUPT_STATUS_INVALID_ARGUMENT;
  return pyxcfl::Report<booln>(pStatus, status, FALSE);
}

}  // extern "C"
