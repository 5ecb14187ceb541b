// MD5 digest contexts: loading, adding message bytes, padding and the final digest.
#include <cstddef>
#include <cstring>

#include "algo/md5_internal.h"
#include "pyxcfl/md5.h"

// Clients allocate the context themselves, so its layout is part of the interface.
static_assert(sizeof(RFC1321Context) == 108);
#if defined(__i386__)
static_assert(alignof(RFC1321Context) == 4);
static_assert(offsetof(RFC1321Context, bitCountLow) == 0);
static_assert(offsetof(RFC1321Context, bitCountHigh) == 4);
static_assert(offsetof(RFC1321Context, state) == 8);
static_assert(offsetof(RFC1321Context, bufferedBytes) == 24);
static_assert(offsetof(RFC1321Context, digest) == 28);
static_assert(offsetof(RFC1321Context, block) == 44);
#endif

namespace pyxcfl {
namespace {

// The length field of the last block starts here.
constexpr u32 kMd5LengthOffset = 56;

void AddBitCount(RFC1321Context* context, u32 bytes) {
  u32 low = context->bitCountLow + (bytes << 3);
  if (low < context->bitCountLow) ++context->bitCountHigh;
  context->bitCountLow = low;
  context->bitCountHigh += bytes >> 29;
}

void StoreWord(u8* dst, u32 word) { std::memcpy(dst, &word, sizeof word); }

}  // namespace
}  // namespace pyxcfl

extern "C" {

void RFC1321Load(RFC1321Context* pContext) {
  pContext->bitCountLow = 0;
  pContext->bitCountHigh = 0;
  pContext->state[0] = 0x67452301;
  pContext->state[1] = 0xEFCDAB89;
  pContext->state[2] = 0x98BADCFE;
  pContext->state[3] = 0x10325476;
  pContext->bufferedBytes = 0;
  std::memset(pContext->digest, 0, sizeof pContext->digest);
}

void RFC1321AddMsg(RFC1321Context* pContext, const void* pData, u32 dataSize) {
  using namespace pyxcfl;
  if (dataSize == 0) return;
  const u8* data = static_cast<const u8*>(pData);
  AddBitCount(pContext, dataSize);

  u32 buffered = pContext->bufferedBytes;
  if (buffered != 0) {
    u32 room = kMd5BlockSize - buffered;
    if (dataSize < room) {
      std::memcpy(pContext->block + buffered, data, dataSize);
      pContext->bufferedBytes = buffered + dataSize;
      return;
    }
    std::memcpy(pContext->block + buffered, data, room);
    Md5Compress(pContext->state, pContext->block, 1);
    data += room;
    dataSize -= room;
  }
  // Whole blocks are read where they lie, without a copy.
  u32 wholeBlocks = dataSize / kMd5BlockSize;
  if (wholeBlocks != 0) {
    Md5Compress(pContext->state, data, wholeBlocks);
    data += wholeBlocks * kMd5BlockSize;
    dataSize -= wholeBlocks * kMd5BlockSize;
  }
  if (dataSize != 0) std::memcpy(pContext->block, data, dataSize);
  pContext->bufferedBytes = dataSize;
}

void RFC1321ComputeMsgDigest(RFC1321Context* pContext) {
  using namespace pyxcfl;
  u32 used = pContext->bufferedBytes;
  pContext->block[used++] = 0x80;
  // The length needs the last eight bytes of a block: a block with 56 bytes in use still has
  // room for it, one with more gets padded out and the length goes into a block of its own.
  if (used > kMd5LengthOffset) {
    std::memset(pContext->block + used, 0, kMd5BlockSize - used);
    Md5Compress(pContext->state, pContext->block, 1);
    used = 0;
  }
  std::memset(pContext->block + used, 0, kMd5LengthOffset - used);
  StoreWord(pContext->block + kMd5LengthOffset, pContext->bitCountLow);
  StoreWord(pContext->block + kMd5LengthOffset + 4, pContext->bitCountHigh);
  Md5Compress(pContext->state, pContext->block, 1);
  pContext->bufferedBytes = 0;
  for (int i = 0; i < 4; ++i) StoreWord(pContext->digest + 4 * i, pContext->state[i]);
}

void RFC1321UnLoad(RFC1321Context* pContext) {
  // The context may hold a secret's last bytes; the wipe must survive dead-store elimination.
  explicit_bzero(pContext, sizeof *pContext);
}

void RFC1321Transform(RFC1321Context* pContext, const u32 block[16]) {
  pyxcfl::Md5Compress(pContext->state, reinterpret_cast<const u8*>(block), 1);
}

}  // extern "C"
