// Hex dumps: 16 bytes per 81-character line with the offset, the bytes in hex in groups of
// four, and the bytes as characters.
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/sstr.h"
#include "text/hex_digits.h"
#include "text/sstr/record.h"

namespace pyxcfl {
namespace {

constexpr u32 kBytesPerLine = 16;
constexpr u32 kLineLength = 81;  // CR LF included
constexpr u32 kOffsetColumns = 12;  // "0x%08X: "
constexpr u32 kHexColumn = 12;
constexpr u32 kCharColumn = 62;
constexpr u32 kDumpWorkSize = 2048;

// The character column shows 0x20-0x7A; '{' to '~' and DEL show as '.' like control bytes.
inline char ShownAs(u8 byte) {
  return byte >= 0x20 && byte <= 0x7A ? static_cast<char>(byte) : '.';
}

// Lays out the line for count (1-16) bytes at data whose offset is offset.
void FormatLine(char (&line)[kLineLength + 1], const u8* data, u32 count, u32 offset) {
  line[0] = '0';
  line[1] = 'x';
  PutHexWord(line + 2, offset);
  line[10] = ':';
  std::memset(line + kOffsetColumns - 1, ' ', kLineLength - 2 - (kOffsetColumns - 1));
  for (u32 i = 0; i < count; ++i) {
    char* hex = line + kHexColumn + 3 * i;
    PutHexByte(hex, data[i]);
    if (i != 0 && i % 4 == 0) hex[-1] = ':';
    line[kCharColumn + i] = ShownAs(data[i]);
  }
  line[kLineLength - 2] = '\r';
  line[kLineLength - 1] = '\n';
  line[kLineLength] = '\0';
}

}  // namespace
}  // namespace pyxcfl

using pyxcfl::WorkUtf8Str;

extern "C" {

s32 BufToSSUTF8Str(SSUTF8Str* pSS, const u8* pData, u32 dataSize, u32 baseOffset) {
  using namespace pyxcfl;
  if (pSS == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  if (pData == nullptr || dataSize == 0) return SUPT_STATUS_SUCCESS;
  // A dump that cannot be finished is taken back whole rather than left with lines missing.
  const u32 startLen = pSS->strLen;
  char line[kLineLength + 1];
  for (u32 done = 0; done < dataSize;) {
    const u32 left = dataSize - done;
    const u32 count = left < kBytesPerLine ? left : kBytesPerLine;
    FormatLine(line, pData + done, count, done + baseOffset);
    if (!AppendUnits(pSS, reinterpret_cast<const u8*>(line), kLineLength)) {
      TruncateText(pSS, startLen);
      return SUPT_STATUS_FAILURE;
    }
    done += count;
  }
  return SUPT_STATUS_SUCCESS;
}

astring* BinaryToUTF8HexDump(const u8* pData, u32* pSize, u32 baseOffset) {
  if (pSize == nullptr) return nullptr;
  WorkUtf8Str dump(pyxcfl::kDumpWorkSize);
  if (!dump.HasBuffer()) return nullptr;
  const u32 dataSize = pData == nullptr ? 0 : *pSize;
  if (BufToSSUTF8Str(dump.get(), pData, dataSize, baseOffset) != SUPT_STATUS_SUCCESS) {
    return nullptr;
  }
  const SSUTF8Str* text = dump.get();
  astring* copy = pyxcfl::HeapCopy(reinterpret_cast<const char*>(text->pStr), text->strLen);
  if (copy == nullptr) return nullptr;
  *pSize = text->strLen + 1;
  return copy;
}

s32 BufToSSUCS2Str(SSUCS2Str* pSS, const u8* pData, u32 dataSize, u32 baseOffset) {
  if (pSS == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  WorkUtf8Str dump(pyxcfl::kDumpWorkSize);
  if (!dump.HasBuffer()) return SUPT_STATUS_NO_MEMORY;
  if (BufToSSUTF8Str(dump.get(), pData, dataSize, baseOffset) != SUPT_STATUS_SUCCESS) {
    return SUPT_STATUS_FAILURE;
  }
  const SSUTF8Str* text = dump.get();
  if (!pyxcfl::AppendUtf8AsUcs2(pSS, text->pStr, text->strLen)) return SUPT_STATUS_FAILURE;
  return SUPT_STATUS_SUCCESS;
}

}  // extern "C"
