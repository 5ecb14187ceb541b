// Typed values to UTF-8 text.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "common/heap.h"
#include "common/unaligned.h"
#include "pyxcfl/format.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/numtext.h"
#include "pyxcfl/safecrt.h"
#include "pyxcfl/sstr.h"
#include "pyxcfl/unicode.h"
#include "pyxcfl/xlt.h"
#include "text/hex_digits.h"
#include "text/xlt/codes.h"

namespace pyxcfl {
namespace {

using xlt::kCodeSizes;

// Longest 32-bit text of the integer codes but binary digits: 11 octal digits, "-2147483648".
constexpr std::ptrdiff_t kMaxInteger32Text = 11;

// The caller's text buffer and its in/out size. A null text is a size query.
class TextOut {
 public:
  TextOut(astring* text, u32* size) : text_(text), size_(size), capacity_(*size) {}

  astring* text() const { return text_; }
  u32 capacity() const { return capacity_; }
  bool Holds(u32 bytes) const { return text_ != nullptr && capacity_ >= bytes; }

  s32 Need(u32 bytes) const {
    *size_ = bytes;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }

  s32 Written(u32 length) const {
    *size_ = length + 1;
    return SUPT_STATUS_SUCCESS;
  }

  // A finished text of size bytes with its terminator, or the need when it does not fit.
  s32 CopyWhole(const char* src, u32 size) const {
    if (!Holds(size)) return Need(size);
    std::memcpy(text_, src, size);
    *size_ = size;
    return SUPT_STATUS_SUCCESS;
  }

  // What a function that reports the size with a null text says, turned into a size query.
  s32 QueryThrough(s32 status, u32 bytes) const {
    return status == SUPT_STATUS_SUCCESS ? Need(bytes) : status;
  }

 private:
  astring* text_;
  u32* size_;
  u32 capacity_;
};

s32 WriteTruth(booln value, const TextOut& out) {
  const bool truth = value == TRUE;
  const u32 minimum = truth ? xlt::kTrueTextMinimum : kCodeSizes[XLT_TYPE_BOOLN].textMinimum;
  if (!out.Holds(minimum)) return out.Need(minimum);
  const char* word = truth ? "true" : "false";
  u32 length = truth ? 4 : 5;
  std::memcpy(out.text(), word, length + 1);
  return out.Written(length);
}

// The formatter's "%o", "%u" and "%d" of a 32-bit value, terminated. The minimum capacities of
// the integer codes hold every such text, so nothing is ever cut; writing the digits directly
// saves the formatter's lock and its pass over a format.
template <typename Int>
u32 ToText(astring* text, Int value, int base) {
  char* end = std::to_chars(text, text + kMaxInteger32Text, value, base).ptr;
  *end = '\0';
  return static_cast<u32>(end - text);
}

// "%#x": lower-case digits, with the 0x prefix only for a value other than 0.
u32 AlternateHexText(astring* text, u32 value) {
  if (value == 0) return ToText(text, value, 16);
  text[0] = '0';
  text[1] = 'x';
  return 2 + ToText(text + 2, value, 16);
}

// The 8, 16 and 32-bit codes, widened to 32 bits (with their sign for the signed codes).
s32 WriteInteger32(u32 code, u32 bits, bool isSigned, u32 flag, const TextOut& out) {
  const u32 minimum =
      flag == XLT_FORMAT_BINARY ? xlt::kBinaryDigitsTextMinimum : kCodeSizes[code].textMinimum;
  if (!out.Holds(minimum)) return out.Need(minimum);
  astring* text = out.text();
  const u32 capacity = out.capacity();
  switch (flag) {
    case XLT_FORMAT_BINARY:
      _ltoa_s(static_cast<s32>(bits), text, capacity, 2);
      return out.Written(static_cast<u32>(std::strlen(text)));
    case XLT_FORMAT_OCTAL:
      return out.Written(ToText(text, bits, 8));
    case XLT_FORMAT_HEX:
      return out.Written(AlternateHexText(text, bits));
    default:
      return out.Written(isSigned ? ToText(text, static_cast<s32>(bits), 10) : ToText(text, bits, 10));
  }
}

template <typename Int>
s32 WriteSmallInteger(u32 code, const void* value, u32 flag, const TextOut& out) {
  constexpr bool kSigned = std::is_signed_v<Int>;
  // Through s32 for the signed types, so that the sign reaches the upper bits.
  const u32 bits = kSigned ? static_cast<u32>(static_cast<s32>(LoadUnaligned<Int>(value)))
                           : static_cast<u32>(LoadUnaligned<Int>(value));
  return WriteInteger32(code, bits, kSigned, flag, out);
}

// Signed64ToASCII and UnSigned64ToASCII write at most 21 bytes, well within the minimums.
s32 WriteSigned64(s64 value, const TextOut& out) {
  const u32 minimum = kCodeSizes[XLT_TYPE_S64].textMinimum;
  if (!out.Holds(minimum)) return out.Need(minimum);
  Signed64ToASCII(out.text(), value);
  return out.Written(static_cast<u32>(std::strlen(out.text())));
}

s32 WriteUnsigned64(u64 value, const TextOut& out) {
  const u32 minimum = kCodeSizes[XLT_TYPE_U64].textMinimum;
  if (!out.Holds(minimum)) return out.Need(minimum);
  UnSigned64ToASCII(out.text(), value);
  return out.Written(static_cast<u32>(std::strlen(out.text())));
}

// "%.3f" has no exponent, so large magnitudes give long texts; one cut to the capacity would
// read back as another number, so a text that does not fit reports its size instead. The size
// a short capacity or a size query reports is the code's minimum or the whole text's, whichever
// is larger, so that a buffer of that size always takes the text.
u32 DoubleTextSize(d64 value) {
  return static_cast<u32>(DoubleToASCII(nullptr, UINT32_MAX, value)) + 1;
}

s32 WriteDouble(d64 value, const TextOut& out) {
  const u32 minimum = kCodeSizes[XLT_TYPE_D64].textMinimum;
  if (!out.Holds(minimum)) return out.Need(std::max(minimum, DoubleTextSize(value)));
  const u32 stored = static_cast<u32>(DoubleToASCII(out.text(), out.capacity(), value));
  if (stored + 1 == out.capacity()) {
    const u32 whole = DoubleTextSize(value);
    if (whole > out.capacity()) return out.Need(whole);
  }
  return out.Written(stored);
}

s32 WriteLanguage(u32 langID, const TextOut& out) {
  const u32 minimum = kCodeSizes[XLT_TYPE_LANGID].textMinimum;
  if (!out.Holds(minimum)) return out.Need(minimum);
  const astring* name = GetLocaleNameFromLangID(langID);
  return out.Written(static_cast<u32>(OSsnprintf(out.text(), out.capacity(), "%s", name)));
}

// The value is a 32-bit time_t; the C runtime's may be wider.
s32 WriteTime(s32 seconds, const TextOut& out) {
  const u32 minimum = kCodeSizes[XLT_TYPE_TIME].textMinimum;
  if (!out.Holds(minimum)) return out.Need(minimum);
  const time_t time = seconds;
  s32 status = TimeToUTF8Str(&time, out.text(), out.capacity());
  if (status != SUPT_STATUS_SUCCESS) return status;
  return out.Written(static_cast<u32>(std::strlen(out.text())));
}

s32 WriteBinary(const u8* data, u32 size, u32 flag, const TextOut& out) {
  if (flag != XLT_FORMAT_DEFAULT && flag != XLT_FORMAT_BINARY && flag != XLT_FORMAT_HEX) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  // The renderers give no text for an empty block, except the dump; every form fails alike.
  if (size == 0) return SUPT_STATUS_FAILURE;
  u32 textSize = size;
  MallocPtr<astring> text;
  switch (flag) {
    case XLT_FORMAT_DEFAULT:
      text.reset(BinaryToUTF8Hex(data, &textSize));
      break;
    case XLT_FORMAT_BINARY:
      text.reset(BinaryToUTF8HexDump(data, &textSize, 0));
      break;
    default:
      text.reset(BinaryToUTF8HexList(data, &textSize));
      break;
  }
  if (text == nullptr) return SUPT_STATUS_FAILURE;
  return out.CopyWhole(text.get(), textSize);
}

s32 WriteText(const astring* value, u32 valueSize, const TextOut& out) {
  // valueSize includes the terminator; without one in it the text's end is unknown.
  if (std::memchr(value, '\0', valueSize) == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  if (!out.Holds(valueSize)) return out.Need(valueSize);
  std::memcpy(out.text(), value, valueSize);
  return out.Written(static_cast<u32>(std::strlen(out.text())));
}

// A short capacity leaves the size as the caller gave it; a size query reports the need.
s32 WriteUcs2Text(const ustring* value, astring* text, u32* size) {
  if (text != nullptr) return UCS2StrToUTF8Str(text, size, value);
  u32 need = 0;
  const s32 status = UCS2StrToUTF8Str(nullptr, &need, value);
  return TextOut(text, size).QueryThrough(status, need);
}

s32 WriteAddress(u32 addr, astring* text, u32* size) {
  if (text != nullptr) return IPAddrNetworkToASCII(addr, text, size);
  u32 need = 0;
  const s32 status = IPAddrNetworkToASCII(addr, nullptr, &need);
  return TextOut(text, size).QueryThrough(status, need);
}

s32 WriteHexBlock(const u8* data, u32 size, const TextOut& out) {
  const u32 count = size < xlt::kHexBlockMaxBytes ? size : xlt::kHexBlockMaxBytes;
  const u32 textSize = 2 * count + 1;
  if (!out.Holds(textSize)) return out.Need(textSize);
  astring* text = out.text();
  for (u32 i = 0; i < count; ++i) PutHexByte(text + 2 * i, data[i]);
  text[2 * count] = '\0';
  return out.Written(2 * count);
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 XLTTypeValueToUTF8(const void* pValue, u32 valueSize, astring* pText, u32* pTextSize,
                       u32 typeWord) {
  using namespace pyxcfl;
  if (pValue == nullptr || pTextSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const xlt::TypeWord word = xlt::SplitTypeWord(typeWord);
  const TextOut out(pText, pTextSize);
  switch (word.code) {
    case XLT_TYPE_BOOLN:
      return WriteTruth(LoadUnaligned<booln>(pValue), out);
    case XLT_TYPE_S8:
      return WriteSmallInteger<int8_t>(word.code, pValue, word.flag, out);
    case XLT_TYPE_S16:
      return WriteSmallInteger<int16_t>(word.code, pValue, word.flag, out);
    case XLT_TYPE_S32:
      return WriteSmallInteger<s32>(word.code, pValue, word.flag, out);
    case XLT_TYPE_S64:
      return WriteSigned64(LoadUnaligned<s64>(pValue), out);
    case XLT_TYPE_U8:
      return WriteSmallInteger<u8>(word.code, pValue, word.flag, out);
    case XLT_TYPE_U16:
      return WriteSmallInteger<u16>(word.code, pValue, word.flag, out);
    case XLT_TYPE_U32:
      return WriteSmallInteger<u32>(word.code, pValue, word.flag, out);
    case XLT_TYPE_U64:
      return WriteUnsigned64(LoadUnaligned<u64>(pValue), out);
    case XLT_TYPE_D64:
      return WriteDouble(LoadUnaligned<d64>(pValue), out);
    case XLT_TYPE_LANGID:
      return WriteLanguage(LoadUnaligned<u32>(pValue), out);
    case XLT_TYPE_TIME:
      return WriteTime(LoadUnaligned<s32>(pValue), out);
    case XLT_TYPE_BINARY:
      return WriteBinary(static_cast<const u8*>(pValue), valueSize, word.flag, out);
    case XLT_TYPE_ASTRING:
      return WriteText(static_cast<const astring*>(pValue), valueSize, out);
    case XLT_TYPE_USTRING:
      return WriteUcs2Text(static_cast<const ustring*>(pValue), pText, pTextSize);
    case XLT_TYPE_IPV4ADDR:
      return WriteAddress(LoadUnaligned<u32>(pValue), pText, pTextSize);
    case XLT_TYPE_HEXBLOCK:
      return WriteHexBlock(static_cast<const u8*>(pValue), valueSize, out);
    default:
      return SUPT_STATUS_BAD_PARAMETER;
  }
}

}  // extern "C"
