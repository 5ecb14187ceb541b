// MD5 key strings: the fixed-size, file-name-safe form of an object name.
#include <cstddef>
#include <cstring>
#include <limits>

#include "pyxcfl/md5.h"

namespace pyxcfl {
namespace {

constexpr u32 kKeySize = 33;  // 32 hex digits and the terminator

// Names longer than a u32 count (possible only on 64-bit hosts) go in several pieces.
void AddLongMessage(RFC1321Context* context, const astring* text, std::size_t size) {
  constexpr std::size_t kMaxPiece = std::numeric_limits<u32>::max() & ~std::size_t{63};
  while (size > kMaxPiece) {
    RFC1321AddMsg(context, text, static_cast<u32>(kMaxPiece));
    text += kMaxPiece;
    size -= kMaxPiece;
  }
  RFC1321AddMsg(context, text, static_cast<u32>(size));
}

// Written by hand rather than with "%02X" per byte: keys are made for every object a client
// opens, and formatted output costs far more than the digest of a short name.
void WriteUpperHex(const u8* bytes, std::size_t count, astring* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t n = 0; n < count; ++n) {
    *out++ = kDigits[bytes[n] >> 4];
    *out++ = kDigits[bytes[n] & 0x0F];
  }
  *out = '\0';
}

}  // namespace
}  // namespace pyxcfl

extern "C" s32 SUPTMiscGetUTF8MD5KeyFromStr(const astring* pStr, astring* pKey, u32* pKeySize) {
  using namespace pyxcfl;
  if (pStr == nullptr || pKey == nullptr || pKeySize == nullptr) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  if (*pKeySize < kKeySize) {
    *pKeySize = kKeySize;
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  RFC1321Context context;
  RFC1321Load(&context);
  // The terminator is digested too: every program of the suite derives its object names so.
  AddLongMessage(&context, pStr, std::strlen(pStr) + 1);
  RFC1321ComputeMsgDigest(&context);
  WriteUpperHex(context.digest, sizeof context.digest, pKey);
  RFC1321UnLoad(&context);
  *pKeySize = kKeySize;
  return SUPT_STATUS_SUCCESS;
}
