// Time to text: the ctime form in local time, without its line feed.
#include <cstring>

#include "pyxcfl/numtext.h"
#include "pyxcfl/safecrt.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

// ctime's text with its line feed and terminator takes 26 bytes.
constexpr std::size_t kCtimeBufferSize = 32;

// Big enough for the whole text: ustring callers never see it cut.
constexpr u32 kUcs2SourceSize = 128;

}  // namespace
}  // namespace pyxcfl

extern "C" {

SUPT_STATUS TimeToUTF8Str(const time_t* pTime, astring* pDest, u32 destSize) {
  char text[pyxcfl::kCtimeBufferSize];
  if (ctime_s(text, sizeof text, pTime) != 0) return SUPT_STATUS_FAILURE;
  if (destSize == 0) return SUPT_STATUS_SUCCESS;
  if (pDest == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  std::size_t len = std::strlen(text);
  bool whole = len < destSize;
  if (!whole) len = destSize - 1;
  std::memcpy(pDest, text, len);
  // Only a text that fitted whole still ends in ctime's line feed.
  if (whole && len > 0 && pDest[len - 1] == '\n') --len;
  pDest[len] = '\0';
  return SUPT_STATUS_SUCCESS;
}

SUPT_STATUS UCS2TimeToStr(const time_t* pTime, ustring* pDest, u32* pDestSize) {
  char text[pyxcfl::kUcs2SourceSize];
  if (TimeToUTF8Str(pTime, text, sizeof text) != SUPT_STATUS_SUCCESS) return SUPT_STATUS_FAILURE;
  return UTF8StrToUCS2Str(pDest, pDestSize, text) == SUPT_STATUS_SUCCESS ? SUPT_STATUS_SUCCESS
                                                                         : SUPT_STATUS_FAILURE;
}

}  // extern "C"
