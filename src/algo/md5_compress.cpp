// The MD5 compression function, unrolled: it carries every digest the library makes, object
// names included, so it is written for speed rather than to mirror the RFC's step calls.
#include <bit>
#include <cstring>

#include "algo/md5_internal.h"

namespace pyxcfl {
namespace {

// Folds 64-byte blocks into a four-word MD5 chaining state. Md5Compress copies the state into
// locals, passes them by reference to CompressOne for each block in order, and stores the results
// at the end. CompressOne runs 64 steps through the four macros, which fetch their message words
// from the block with LoadWord. Nothing is kept between calls except the caller's state array, so
// padding and the length field must already be in the blocks.
inline u32 LoadWord(const u8* block, int k) {
  u32 word;
  // The copy allows any alignment, which matters because RFC1321AddMsg passes the caller's own
  // buffer. Bytes 01 02 03 04 load as 0x04030201, the order MD5 needs.
  std::memcpy(&word, block + 4 * k, sizeof word);
  return word;
}

// F and G in forms with shorter dependency chains: (x & y) | (~x & z) equals z ^ (x & (y ^ z)),
// and the two terms of G never share a bit, so they may be added one at a time.
#define PYX_MD5_F(a, b, c, d, k, s, t)               \
  a += (d ^ (b & (c ^ d))) + LoadWord(block, k) + t; \
  a = std::rotl(a, s) + b;
// Picks bits of b where d is 1 and of c where d is 0: b=0xAA, c=0x3C, d=0xF0 adds 0x0C and then
// 0xA0, together 0xAC. The rotation must follow all the additions.
#define PYX_MD5_G(a, b, c, d, k, s, t) \
  a += LoadWord(block, k) + t;         \
  a += ~d & c;                         \
  a += d & b;                          \
  a = std::rotl(a, s) + b;
#define PYX_MD5_H(a, b, c, d, k, s, t)       \
  a += (b ^ c ^ d) + LoadWord(block, k) + t; \
  a = std::rotl(a, s) + b;
#define PYX_MD5_I(a, b, c, d, k, s, t)          \
  a += (c ^ (b | ~d)) + LoadWord(block, k) + t; \
  a = std::rotl(a, s) + b;

void CompressOne(u32& ra, u32& rb, u32& rc, u32& rd, const u8* block) {
  // The steps overwrite these copies; ra to rd keep the incoming values for the final additions.
  u32 a = ra, b = rb, c = rc, d = rd;

  // Each step changes only its first argument, and the next call shifts the names instead of
  // moving values, so the roles repeat every four steps. Every step reads the previous result, so
  // the order is fixed. From step n=0 in each round, the word index is n, then (1+5n), (5+3n) and
  // 7n modulo 16.
  PYX_MD5_F(a, b, c, d, 0, 7, kMd5Sine[0])
  PYX_MD5_F(d, a, b, c, 1, 12, kMd5Sine[1])
  PYX_MD5_F(c, d, a, b, 2, 17, kMd5Sine[2])
  PYX_MD5_F(b, c, d, a, 3, 22, kMd5Sine[3])
  PYX_MD5_F(a, b, c, d, 4, 7, kMd5Sine[4])
  PYX_MD5_F(d, a, b, c, 5, 12, kMd5Sine[5])
  PYX_MD5_F(c, d, a, b, 6, 17, kMd5Sine[6])
  PYX_MD5_F(b, c, d, a, 7, 22, kMd5Sine[7])
  PYX_MD5_F(a, b, c, d, 8, 7, kMd5Sine[8])
  PYX_MD5_F(d, a, b, c, 9, 12, kMd5Sine[9])
  PYX_MD5_F(c, d, a, b, 10, 17, kMd5Sine[10])
  PYX_MD5_F(b, c, d, a, 11, 22, kMd5Sine[11])
  PYX_MD5_F(a, b, c, d, 12, 7, kMd5Sine[12])
  PYX_MD5_F(d, a, b, c, 13, 12, kMd5Sine[13])
  PYX_MD5_F(c, d, a, b, 14, 17, kMd5Sine[14])
  PYX_MD5_F(b, c, d, a, 15, 22, kMd5Sine[15])

  PYX_MD5_G(a, b, c, d, 1, 5, kMd5Sine[16])
  PYX_MD5_G(d, a, b, c, 6, 9, kMd5Sine[17])
  PYX_MD5_G(c, d, a, b, 11, 14, kMd5Sine[18])
  PYX_MD5_G(b, c, d, a, 0, 20, kMd5Sine[19])
  PYX_MD5_G(a, b, c, d, 5, 5, kMd5Sine[20])
  PYX_MD5_G(d, a, b, c, 10, 9, kMd5Sine[21])
  PYX_MD5_G(c, d, a, b, 15, 14, kMd5Sine[22])
  PYX_MD5_G(b, c, d, a, 4, 20, kMd5Sine[23])
  PYX_MD5_G(a, b, c, d, 9, 5, kMd5Sine[24])
  PYX_MD5_G(d, a, b, c, 14, 9, kMd5Sine[25])
  PYX_MD5_G(c, d, a, b, 3, 14, kMd5Sine[26])
  PYX_MD5_G(b, c, d, a, 8, 20, kMd5Sine[27])
  PYX_MD5_G(a, b, c, d, 13, 5, kMd5Sine[28])
  PYX_MD5_G(d, a, b, c, 2, 9, kMd5Sine[29])
  PYX_MD5_G(c, d, a, b, 7, 14, kMd5Sine[30])
  PYX_MD5_G(b, c, d, a, 12, 20, kMd5Sine[31])

  PYX_MD5_H(a, b, c, d, 5, 4, kMd5Sine[32])
  PYX_MD5_H(d, a, b, c, 8, 11, kMd5Sine[33])
  PYX_MD5_H(c, d, a, b, 11, 16, kMd5Sine[34])
  PYX_MD5_H(b, c, d, a, 14, 23, kMd5Sine[35])
  PYX_MD5_H(a, b, c, d, 1, 4, kMd5Sine[36])
  PYX_MD5_H(d, a, b, c, 4, 11, kMd5Sine[37])
  PYX_MD5_H(c, d, a, b, 7, 16, kMd5Sine[38])
  PYX_MD5_H(b, c, d, a, 10, 23, kMd5Sine[39])
  PYX_MD5_H(a, b, c, d, 13, 4, kMd5Sine[40])
  PYX_MD5_H(d, a, b, c, 0, 11, kMd5Sine[41])
  PYX_MD5_H(c, d, a, b, 3, 16, kMd5Sine[42])
  PYX_MD5_H(b, c, d, a, 6, 23, kMd5Sine[43])
  PYX_MD5_H(a, b, c, d, 9, 4, kMd5Sine[44])
  PYX_MD5_H(d, a, b, c, 12, 11, kMd5Sine[45])
  PYX_MD5_H(c, d, a, b, 15, 16, kMd5Sine[46])
  PYX_MD5_H(b, c, d, a, 2, 23, kMd5Sine[47])

  PYX_MD5_I(a, b, c, d, 0, 6, kMd5Sine[48])
  PYX_MD5_I(d, a, b, c, 7, 10, kMd5Sine[49])
  PYX_MD5_I(c, d, a, b, 14, 15, kMd5Sine[50])
  PYX_MD5_I(b, c, d, a, 5, 21, kMd5Sine[51])
  PYX_MD5_I(a, b, c, d, 12, 6, kMd5Sine[52])
  PYX_MD5_I(d, a, b, c, 3, 10, kMd5Sine[53])
  PYX_MD5_I(c, d, a, b, 10, 15, kMd5Sine[54])
  PYX_MD5_I(b, c, d, a, 1, 21, kMd5Sine[55])
  PYX_MD5_I(a, b, c, d, 8, 6, kMd5Sine[56])
  PYX_MD5_I(d, a, b, c, 15, 10, kMd5Sine[57])
  PYX_MD5_I(c, d, a, b, 6, 15, kMd5Sine[58])
  PYX_MD5_I(b, c, d, a, 13, 21, kMd5Sine[59])
  PYX_MD5_I(a, b, c, d, 4, 6, kMd5Sine[60])
  PYX_MD5_I(d, a, b, c, 11, 10, kMd5Sine[61])
  PYX_MD5_I(c, d, a, b, 2, 15, kMd5Sine[62])
  PYX_MD5_I(b, c, d, a, 9, 21, kMd5Sine[63])

  ra += a;
  // These sums wrap modulo 2^32 and become the next block's starting values.
  rb += b;
  rc += c;
  rd += d;
}

#undef PYX_MD5_F
#undef PYX_MD5_G
#undef PYX_MD5_H
#undef PYX_MD5_I

}  // namespace

void Md5Compress(u32 state[4], const u8* blocks, std::size_t count) {
  // The chaining values stay in registers from one block to the next.
  u32 a = state[0], b = state[1], c = state[2], d = state[3];
  // A count of 0 leaves the state unchanged. For 200 bytes with nothing buffered, RFC1321AddMsg
  // passes 3 blocks and keeps the last 8 bytes itself.
  for (; count > 0; --count, blocks += kMd5BlockSize) CompressOne(a, b, c, d, blocks);
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

}  // namespace pyxcfl
