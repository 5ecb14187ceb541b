// Single characters: UTF-8 and UTF-16 sequences to and from 32-bit codes.
#include "pyxcfl/unicode.h"
#include "text/unicode/utf_codec.h"

using pyxcfl::CombineSurrogates;
using pyxcfl::DecodeUtf8Sequence;
using pyxcfl::EncodeUtf16;
using pyxcfl::EncodeUtf8;
using pyxcfl::IsHighSurrogate;
using pyxcfl::IsSurrogate;
using pyxcfl::Utf16Length;
using pyxcfl::Utf8Length;

extern "C" {

// A zero byte succeeds as code 0 with length 1, so a caller stepping by *pNumBytes must test for
// the terminator itself.
SUPT_STATUS UTF8CharsToUCS4Char(u32* pChar, const astring* pUTF8, u32* pNumBytes) {
  if (pChar == nullptr || pUTF8 == nullptr || pNumBytes == nullptr) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  *pChar = 0;
  const u8* p = reinterpret_cast<const u8*>(pUTF8);
  if (p[0] < 0x80) {
    *pChar = p[0];
    *pNumBytes = 1;
    return SUPT_STATUS_SUCCESS;
  }
  u32 code = 0;
  const u32 used = DecodeUtf8Sequence(p, &code);
  // *pChar stays 0 here and *pNumBytes keeps the caller's value, so it gives no distance to skip.
  if (used == 0) return SUPT_STATUS_INVALID_DATA;
  *pChar = code;
  *pNumBytes = used;
  return SUPT_STATUS_SUCCESS;
}

// With a null pDest only the length is stored, whatever *pSize held. A buffer that is too small
// leaves *pSize unchanged, so the needed length comes only from that query.
SUPT_STATUS UCS4CharToUTF8Chars(astring* pDest, u32* pSize, u32 ch) {
  if (pSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const u32 len = Utf8Length(ch);
  if (len == 0) return SUPT_STATUS_INVALID_DATA;
  if (pDest != nullptr) {
    if (*pSize < len) return SUPT_STATUS_BUFFER_TOO_SMALL;
    EncodeUtf8(reinterpret_cast<u8*>(pDest), ch, len);
  }
  *pSize = len;
  return SUPT_STATUS_SUCCESS;
}

// *pCount is in 16-bit units, not bytes: U+1F600 takes 2 (0xD83D, 0xDE00).
SUPT_STATUS UCS4CharToUTF16Chars(ustring* pDest, u32* pCount, u32 ch) {
  if (pCount == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const u32 units = Utf16Length(ch);
  if (units == 0) return SUPT_STATUS_INVALID_DATA;
  if (pDest != nullptr) {
    if (*pCount < units) return SUPT_STATUS_BUFFER_TOO_SMALL;
    EncodeUtf16(pDest, ch, units);
  }
  *pCount = units;
  return SUPT_STATUS_SUCCESS;
}

// An unpaired surrogate is still stored in *pChar, alongside the error status.
SUPT_STATUS UTF16CharsToUCS4Char(u32* pChar, const ustring* pUTF16) {
  if (pChar == nullptr || pUTF16 == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const u32 first = pUTF16[0];
  if (!IsSurrogate(first)) {
    *pChar = first;
    return SUPT_STATUS_SUCCESS;
  }
  u32 code = 0;
  // The test order matters: pUTF16[1] is read only after a high surrogate, so a single
  // non-surrogate unit needs no terminator behind it.
  if (IsHighSurrogate(first) && CombineSurrogates(first, pUTF16[1], &code)) {
    *pChar = code;
    return SUPT_STATUS_SUCCESS;
  }
  *pChar = first;
  return SUPT_STATUS_INVALID_DATA;
}

}  // extern "C"
