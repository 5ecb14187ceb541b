// Strict syntax checks of number texts: the whole text has one form, or the check fails.
#include <cctype>

#include "pyxcfl/numtext.h"

namespace pyxcfl {
namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool AllOf(const char* text, bool (*accept)(char)) {
  for (; *text != '\0'; ++text) {
    if (!accept(*text)) return false;
  }
  return true;
}

SUPT_STATUS Verdict(bool ok) { return ok ? SUPT_STATUS_SUCCESS : SUPT_STATUS_INVALID_ARGUMENT; }

}  // namespace
}  // namespace pyxcfl

extern "C" {

// A lone sign passes; the VT parsers read it as 0.
SUPT_STATUS IsASCIIIntNum(const astring* pText, booln allowSign) {
  if (pText == nullptr || *pText == '\0') return SUPT_STATUS_INVALID_ARGUMENT;
  if (allowSign != 0 && (*pText == '-' || *pText == '+')) ++pText;
  return pyxcfl::Verdict(pyxcfl::AllOf(pText, pyxcfl::IsDecimalDigit));
}

SUPT_STATUS IsASCIIOctalNum(const astring* pText) {
  if (pText == nullptr || *pText == '\0') return SUPT_STATUS_INVALID_ARGUMENT;
  return pyxcfl::Verdict(pyxcfl::AllOf(pText, pyxcfl::IsOctalDigit));
}

SUPT_STATUS IsASCIIHexNum(const astring* pText, u32 maxDigits) {
  if (pText == nullptr || *pText == '\0') return SUPT_STATUS_INVALID_ARGUMENT;
  if (pText[0] == '0' && (pText[1] == 'x' || pText[1] == 'X')) {
    pText += 2;
    if (*pText == '\0') return SUPT_STATUS_INVALID_ARGUMENT;
  }
  u32 digits = 0;
  for (; *pText != '\0'; ++pText, ++digits) {
    if (!pyxcfl::IsHexDigit(*pText) || digits == maxDigits) return SUPT_STATUS_INVALID_ARGUMENT;
  }
  return SUPT_STATUS_SUCCESS;
}

}  // extern "C"
