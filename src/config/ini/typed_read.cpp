// Readers of numbers and truth values: the text read as ReadINIFileValue_astring reads it, then
// converted.
#include <strings.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/ini/ini_internal.h"
#include "pyxcfl/numtext.h"

namespace pyxcfl::ini {
namespace {

bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as scanf's "%ld" and "%lu" read it with a 32-bit long: leading white space,
// one sign, the digits; the magnitude saturated just past 32 bits. False when no digit comes.
struct Scanned {
  bool negative;
  bool beyond32;  // the magnitude is 2^32 or more
  u32 magnitude;
};

bool ScanDecimal(const char* text, Scanned* out) {
  const char* p = text;
  while (IsScanSpace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!IsDigit(*p)) return false;
  unsigned long long magnitude = 0;
  for (; IsDigit(*p); ++p) {
    if (magnitude <= UINT32_MAX) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  }
  *out = {negative, magnitude > UINT32_MAX, static_cast<u32>(magnitude)};
  return true;
}

// strtol of a 32-bit long: clamped to the range.
s32 ToSigned32(const Scanned& n) {
  if (n.negative) {
    if (n.beyond32 || n.magnitude > 0x80000000u) return INT32_MIN;
    return static_cast<s32>(0u - n.magnitude);
  }
  if (n.beyond32 || n.magnitude > INT32_MAX) return INT32_MAX;
  return static_cast<s32>(n.magnitude);
}

// strtoul of a 32-bit long: a magnitude past the range gives the largest value, a sign
// negates modulo 2^32.
u32 ToUnsigned32(const Scanned& n) {
  if (n.beyond32) return UINT32_MAX;
  return n.negative ? 0u - n.magnitude : n.magnitude;
}

// The library writes "%.8f" with its own formatter, always with a '.', so the text is read in
// the C locale whatever LC_NUMERIC the client chose.
d64 ReadDouble(const char* text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return cLocale != nullptr ? strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
}

// The first blank-separated word against "TRUE" and "FALSE", ignoring case.
s32 ReadTruth(const char* text, booln* truth) {
  const char* word = SkipBlanks(text);
  std::size_t length = 0;
  while (word[length] != '\0' && !IsBlank(word[length])) ++length;
  auto is = [&](const char* name) {
    return length == std::strlen(name) && strncasecmp(word, name, length) == 0;
  };
  if (is(pStrTRUE)) {
    *truth = TRUE;
  } else if (is(pStrFALSE)) {
    *truth = FALSE;
  } else {
    return SUPT_STATUS_BAD_SIZE;
  }
  return SUPT_STATUS_SUCCESS;
}

template <typename T>
void Store(void* destination, T value) {
  std::memcpy(destination, &value, sizeof value);
}

// Converts text into the value at destination: SUPT_STATUS_SUCCESS or the failure.
using Converter = s32 (*)(const char* text, void* destination);

s32 ConvertS32(const char* text, void* destination) {
  Scanned n{};
  Store<s32>(destination, ScanDecimal(text, &n) ? ToSigned32(n) : 0);
  return SUPT_STATUS_SUCCESS;
}

s32 ConvertU32(const char* text, void* destination) {
  Scanned n{};
  Store<u32>(destination, ScanDecimal(text, &n) ? ToUnsigned32(n) : 0);
  return SUPT_STATUS_SUCCESS;
}

s32 ConvertS64(const char* text, void* destination) {
  Store<s64>(destination, ASCIIToSigned64(text));
  return SUPT_STATUS_SUCCESS;
}

s32 ConvertU64(const char* text, void* destination) {
  Store<u64>(destination, ASCIIToUnSigned64(text));
  return SUPT_STATUS_SUCCESS;
}

s32 ConvertD64(const char* text, void* destination) {
  Store<d64>(destination, ReadDouble(text));
  return SUPT_STATUS_SUCCESS;
}

s32 ConvertBooln(const char* text, void* destination) {
  booln truth = FALSE;
  s32 status = ReadTruth(text, &truth);
  if (status == SUPT_STATUS_SUCCESS) Store<booln>(destination, truth);
  return status;
}

// A typed value has one key: a null section or key, which would read a list, is refused too.
s32 ReadTyped(const char* section, const char* key, void* value, u32* valueSize,
              const void* fallback, u32 fallbackSize, const char* path, booln wait, u32 valueBytes,
              Converter convert) {
  if (value == nullptr || valueSize == nullptr || path == nullptr || *valueSize < valueBytes ||
      section == nullptr || key == nullptr) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  char text[kValueBufferSize];
  u32 textSize = sizeof text;
  s32 status = ReadINIFileValue_astring(section, key, text, &textSize, nullptr, 0, path, wait);
  if (status == SUPT_STATUS_SUCCESS) status = convert(text, value);
  if (status == SUPT_STATUS_SUCCESS) return status;
  if (fallback != nullptr && fallbackSize >= valueBytes) {
    std::memcpy(value, fallback, valueBytes);
    *valueSize = valueBytes;
  } else {
    *valueSize = 0;
  }
  return status;
}

}  // namespace
}  // namespace pyxcfl::ini

#define PYXCFL_INI_TYPED_READER(suffix, type, converter)                                     \
  extern "C" s32 ReadINIFileValue_##suffix(                                                  \
      const astring* pSection, const astring* pKey, void* pValue, u32* pValueSize,           \
      const void* pDefault, u32 defaultSize, const astring* pPathFileName, booln bWait) {    \
    return pyxcfl::ini::ReadTyped(pSection, pKey, pValue, pValueSize, pDefault, defaultSize, \
                                  pPathFileName, bWait, sizeof(type), converter);            \
  }

PYXCFL_INI_TYPED_READER(u32, u32, pyxcfl::ini::ConvertU32)
PYXCFL_INI_TYPED_READER(s32, s32, pyxcfl::ini::ConvertS32)
PYXCFL_INI_TYPED_READER(u64, u64, pyxcfl::ini::ConvertU64)
PYXCFL_INI_TYPED_READER(s64, s64, pyxcfl::ini::ConvertS64)
PYXCFL_INI_TYPED_READER(d64, d64, pyxcfl::ini::ConvertD64)
PYXCFL_INI_TYPED_READER(booln, booln, pyxcfl::ini::ConvertBooln)
