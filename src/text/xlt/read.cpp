// Typed values from UTF-8 text.
#include <cstdint>
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/numtext.h"
#include "pyxcfl/sstr.h"
#include "pyxcfl/unicode.h"
#include "pyxcfl/xlt.h"
#include "text/xlt/codes.h"

namespace pyxcfl {
namespace {

using xlt::kCodeSizes;

// The caller's value buffer and its in/out size. The size is reported on every path past the
// argument checks, and the value is stored only when the whole read succeeded.
class ValueOut {
 public:
  ValueOut(void* value, u32* size) : value_(value), size_(size), capacity_(*size) {}

  void* value() const { return value_; }
  u32 capacity() const { return capacity_; }
  void Report(u32 bytes) const { *size_ = bytes; }

 private:
  void* value_;
  u32* size_;
  u32 capacity_;
};

// Reads a fixed-size value: parse(&value) gives a status, and the value only counts with 0.
// The capacity is checked first, so a size query never parses and pValue is never null here.
template <typename T, typename Parse>
s32 ReadFixed(u32 code, const ValueOut& out, Parse parse) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  const u32 size = kCodeSizes[code].valueSize;
  out.Report(size);
  if (out.capacity() < size) return SUPT_STATUS_BUFFER_TOO_SMALL;
  T value{};
  s32 status = parse(&value);
  if (status == SUPT_STATUS_SUCCESS) std::memcpy(out.value(), &value, sizeof value);
  return status;
}

// The 8 and 16-bit codes are range-checked on the 32-bit parse, whatever the text form, so
// the hex text 1FF for a u8 is too large like the decimal 511.
s32 RangeStatus(s64 value, s64 lowest, s64 highest) {
  if (value > highest) return SUPT_STATUS_VALUE_TOO_LARGE;
  if (value < lowest) return SUPT_STATUS_VALUE_TOO_SMALL;
  return SUPT_STATUS_SUCCESS;
}

template <typename Int>
s32 ReadSigned(u32 code, const astring* text, u32 flag, const ValueOut& out) {
  return ReadFixed<Int>(code, out, [&](Int* value) {
    s32 status = SUPT_STATUS_SUCCESS;
    const s32 wide = ASCIIToSigned32VT(text, flag, &status);
    if (status != SUPT_STATUS_SUCCESS) return status;
    status = RangeStatus(wide, INT64_C(-1) << (8 * sizeof(Int) - 1),
                         (INT64_C(1) << (8 * sizeof(Int) - 1)) - 1);
    *value = static_cast<Int>(wide);
    return status;
  });
}

template <typename Int>
s32 ReadUnsigned(u32 code, const astring* text, u32 flag, const ValueOut& out) {
  return ReadFixed<Int>(code, out, [&](Int* value) {
    s32 status = SUPT_STATUS_SUCCESS;
    const u32 wide = ASCIIToUnSigned32VT(text, flag, &status);
    if (status != SUPT_STATUS_SUCCESS) return status;
    status = RangeStatus(wide, 0, (INT64_C(1) << (8 * sizeof(Int))) - 1);
    *value = static_cast<Int>(wide);
    return status;
  });
}

// Parsers that report through a status pointer, fitted to ReadFixed.
template <typename T, typename Parser>
s32 ReadByStatus(u32 code, const ValueOut& out, Parser parser) {
  return ReadFixed<T>(code, out, [&](T* value) {
    s32 status = SUPT_STATUS_SUCCESS;
    *value = parser(&status);
    return status;
  });
}

// A text's size with its terminator; false for one that a u32 cannot count (only possible
// where size_t is wider).
bool TextSize(const astring* text, u32* size) {
  const std::size_t length = std::strlen(text);
  if (length >= UINT32_MAX) return false;
  *size = static_cast<u32>(length + 1);
  return true;
}

enum class BlockForm { kHex, kHexList };

s32 ReadBlock(astring* text, BlockForm form, const ValueOut& out) {
  u32 size = 0;
  if (!TextSize(text, &size)) {
    out.Report(0);
    return SUPT_STATUS_BAD_PARAMETER;
  }
  MallocPtr<u8> block(form == BlockForm::kHex ? UTF8HexToBinary(text, &size)
                                               : UTF8HexListToBinary(text, &size));
  if (block == nullptr) {
    out.Report(0);
    return SUPT_STATUS_FAILURE;
  }
  out.Report(size);
  if (out.capacity() < size) return SUPT_STATUS_BUFFER_TOO_SMALL;
  if (size != 0) std::memcpy(out.value(), block.get(), size);
  return SUPT_STATUS_SUCCESS;
}

s32 ReadBinary(astring* text, u32 flag, const ValueOut& out) {
  switch (flag) {
    case XLT_FORMAT_DEFAULT:
      return ReadBlock(text, BlockForm::kHex, out);
    case XLT_FORMAT_HEX:
      return ReadBlock(text, BlockForm::kHexList, out);
    default:
      out.Report(0);
      return SUPT_STATUS_BAD_PARAMETER;
  }
}

s32 ReadText(const astring* text, const ValueOut& out) {
  u32 size = 0;
  if (!TextSize(text, &size)) {
    out.Report(0);
    return SUPT_STATUS_BAD_PARAMETER;
  }
  out.Report(size);
  if (out.capacity() < size) return SUPT_STATUS_BUFFER_TOO_SMALL;
  std::memcpy(out.value(), text, size);
  return SUPT_STATUS_SUCCESS;
}

// Measured first: the converter writes as it goes, and a read that fails must store nothing.
// As with the converter, a text that cannot be converted or does not fit leaves the size.
s32 ReadUcs2Text(const astring* text, void* value, u32* size) {
  u32 need = 0;
  s32 status = UTF8StrToUCS2Str(nullptr, &need, text);
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (value == nullptr) {
    *size = need;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  if (*size < need) return SUPT_STATUS_BUFFER_TOO_SMALL;
  return UTF8StrToUCS2Str(static_cast<ustring*>(value), size, text);
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

s32 XLTUTF8ToTypeValue(astring* pText, void* pValue, u32* pValueSize, u32 typeWord) {
  using namespace pyxcfl;
  if (pText == nullptr || pValueSize == nullptr || (pValue == nullptr && *pValueSize != 0)) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  const xlt::TypeWord word = xlt::SplitTypeWord(typeWord);
  const u32 flag = word.flag;
  const ValueOut out(pValue, pValueSize);
  switch (word.code) {
    case XLT_TYPE_BOOLN:
      return ReadByStatus<booln>(word.code, out,
                                 [&](s32* status) { return ASCIIToBoolnV(pText, status); });
    case XLT_TYPE_S8:
      return ReadSigned<int8_t>(word.code, pText, flag, out);
    case XLT_TYPE_S16:
      return ReadSigned<int16_t>(word.code, pText, flag, out);
    case XLT_TYPE_S32:
      return ReadByStatus<s32>(word.code, out, [&](s32* status) {
        return ASCIIToSigned32VT(pText, flag, status);
      });
    case XLT_TYPE_S64:
      return ReadByStatus<s64>(word.code, out, [&](s32* status) {
        return ASCIIToSigned64VT(pText, flag, status);
      });
    case XLT_TYPE_U8:
      return ReadUnsigned<u8>(word.code, pText, flag, out);
    case XLT_TYPE_U16:
      return ReadUnsigned<u16>(word.code, pText, flag, out);
    case XLT_TYPE_U32:
      return ReadByStatus<u32>(word.code, out, [&](s32* status) {
        return ASCIIToUnSigned32VT(pText, flag, status);
      });
    case XLT_TYPE_U64:
      return ReadByStatus<u64>(word.code, out, [&](s32* status) {
        return ASCIIToUnSigned64VT(pText, flag, status);
      });
    case XLT_TYPE_D64:
      return ReadByStatus<d64>(word.code, out, [&](s32* status) {
        return ASCIIToDoubleVT(pText, flag, status);
      });
    case XLT_TYPE_LANGID:
      return ReadByStatus<u32>(word.code, out, [&](s32* status) {
        return GetLangIDFromLocaleName(pText, status);
      });
    case XLT_TYPE_BINARY:
      return ReadBinary(pText, flag, out);
    case XLT_TYPE_ASTRING:
      return ReadText(pText, out);
    case XLT_TYPE_USTRING:
      return ReadUcs2Text(pText, pValue, pValueSize);
    case XLT_TYPE_IPV4ADDR:
      return ReadFixed<u32>(word.code, out,
                            [&](u32* addr) { return IPAddrASCIIToNetwork(pText, addr); });
    case XLT_TYPE_HEXBLOCK:
      return ReadBlock(pText, BlockForm::kHex, out);
    default:  // TIME is written only; codes above 16 are unknown
      out.Report(0);
      return SUPT_STATUS_BAD_PARAMETER;
  }
}

}  // extern "C"
