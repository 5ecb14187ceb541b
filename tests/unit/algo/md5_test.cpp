/*
 * Checks an MD5 implementation at several depths: digests of whole messages, the fields of its
 * context, the compression function, the single steps, and the text key built on the digest. The
 * Digest helpers run the order the message tests rely on: load a context, add the message in one
 * or more pieces, then compute the digest and render it as text. Expected values are fixed strings
 * or constants, except where the steps are recomputed here and compared with the library's result.
 */
#include "pyxcfl/md5.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

// Renders two uppercase digits per byte, so 0x0C becomes "0C". The comparisons are case-sensitive,
// so expected digests must be written in uppercase as well.
std::string Hex(const u8* bytes, std::size_t count) {
  std::string text;
  // Two digits and the terminator that snprintf writes.
  char pair[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

// The terminator is left out of the message, so "" gives an empty vector; the key tests at the end
// do count it.
Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

// A message whose bytes differ from block to block, so misplaced blocks change the digest.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  // Because 31 is odd, the values 7, 38, 69, ... go through all 256 bytes before they repeat, so
  // the first four blocks of 64 bytes all differ. The digests in kLengths belong to exactly this
  // formula.
  for (std::size_t j = 0; j < size; ++j) bytes[j] = static_cast<u8>((j * 31 + 7) % 256);
  return bytes;
}

// Feeds the message in pieces whose sizes repeat `pieces` until the message is used up.
std::string Digest(const u8* data, std::size_t size, const std::vector<u32>& pieces = {}) {
  RFC1321Context context;
  RFC1321Load(&context);
  // No piece list means one call with the whole message. With a list, an empty message makes no
  // add call at all.
  if (pieces.empty()) {
    RFC1321AddMsg(&context, data, static_cast<u32>(size));
  } else {
    std::size_t offset = 0;
    for (std::size_t n = 0; offset < size; ++n) {
      // The list is used cyclically. A zero piece leaves the offset where it is, so a list needs
      // at least one nonzero size or the loop would not end for a nonempty message.
      u32 piece = pieces[n % pieces.size()];
      // The last piece is cut to what is left; the remainder is then smaller than a u32 value, so
      // the cast loses nothing.
      if (piece > size - offset) piece = static_cast<u32>(size - offset);
      RFC1321AddMsg(&context, data + offset, piece);
      offset += piece;
      // Between calls only the incomplete block may stay buffered. With pieces of 63 and 1 the
      // count is 63 after the first call and 0 after the second, since the full block has been
      // consumed.
      EXPECT_EQ(context.bufferedBytes, offset % 64);
    }
  }
  RFC1321ComputeMsgDigest(&context);
  return Hex(context.digest, sizeof context.digest);
}

std::string Digest(const Bytes& message, const std::vector<u32>& pieces = {}) {
  return Digest(message.data(), message.size(), pieces);
}

TEST(Md5Digest, Rfc1321TestSuite) {
  const struct {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Digest(Text(c.message)), c.digest);
  }
}

// Lengths around the block and padding boundaries. A message of 55 bytes still takes its
// length in the same block; from 56 bytes on the length needs a block of its own.
struct LengthCase {
  std::size_t size;
  const char* digest;
};
// The digests are those of Pattern(size). 119 and 120 repeat the 55/56 boundary one block later,
// as 119 = 64 + 55.
const LengthCase kLengths[] = {
    {0, "D41D8CD98F00B204E9800998ECF8427E"},    {1, "89E74E640B8C46257A29DE0616794D5D"},
    {55, "C9E512626618C9980EF21A96597AF94C"},   {56, "ECDE7CAA08E9F5657C863DF107CAC60A"},
    {57, "B17B1A018DD6A4D1EDDA8ACA15F17846"},   {63, "2F0301069E1C40AF7F6C8F843B1B13F2"},
    {64, "B6BF87C24B1BC334E2541387A92B981B"},   {65, "F168246F08B6134D66BD2A10343FA9F1"},
    {119, "D5DC3D8264DE3AA24DEE105910EE27FE"},  {120, "BCC139B3848923904860D1EEFD6E5923"},
    {127, "27670172396247FA5F68637F13F8933D"},  {128, "3E85B70FFC8DF5C735ECF2A8F14F1BEE"},
    {1000, "2B1E78D5765DE9E10495A01412A1CF22"}, {4113, "3D4AEFA1532B461BB420FE0CE2252999"},
};

TEST(Md5Digest, LengthsAroundBlockBoundaries) {
  for (const LengthCase& c : kLengths) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(Digest(Pattern(c.size)), c.digest);
  }
}

TEST(Md5Digest, AnySplitGivesTheSameDigest) {
  // The sizes stop just short of a block, fill it exactly or overrun it. {0, 7} starts with an
  // empty piece, {64, 0, 0, 1} adds nothing while the buffer is empty, and {1000} exceeds most of
  // the lengths, so it is cut down to a single call there.
  const std::vector<std::vector<u32>> splits = {
      {1},     {55},          {56},
      {63},    {64},          {65},
      {1000},  {0, 7},        {3, 61, 64, 0, 65, 1000, 55, 56},
      {63, 1}, {64, 0, 0, 1},
  };
  for (const LengthCase& c : kLengths) {
    Bytes message = Pattern(c.size);
    for (const std::vector<u32>& split : splits) {
      SCOPED_TRACE(std::to_string(c.size) + " bytes in pieces of " + std::to_string(split[0]) +
                   "...");
      EXPECT_EQ(Digest(message, split), c.digest);
    }
  }
  // 2^20 bytes are 16384 whole blocks. Pieces of 65 move the buffer position on by one with each
  // call, while pieces of 4096 + 55 bring many whole blocks plus a remainder in one call.
  Bytes mebibyte = Pattern(1 << 20);
  EXPECT_EQ(Digest(mebibyte), "3F2C8BD9CFDE6550FDFF4B36617C3261");
  EXPECT_EQ(Digest(mebibyte, {65}), "3F2C8BD9CFDE6550FDFF4B36617C3261");
  EXPECT_EQ(Digest(mebibyte, {4096 + 55}), "3F2C8BD9CFDE6550FDFF4B36617C3261");
}

TEST(Md5Digest, EmptyAddsChangeNothing) {
  RFC1321Context context;
  RFC1321Load(&context);
  // A null pointer is accepted when the size is 0, both on a fresh context and with "ab" already
  // buffered.
  RFC1321AddMsg(&context, nullptr, 0);
  RFC1321AddMsg(&context, "ab", 2);
  RFC1321AddMsg(&context, nullptr, 0);
  RFC1321AddMsg(&context, "c", 1);
  // Three bytes were added, 3 * 8 = 24 bits.
  EXPECT_EQ(context.bitCountLow, 24u);
  RFC1321ComputeMsgDigest(&context);
  EXPECT_EQ(Hex(context.digest, 16), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Md5Digest, BitCountCarriesIntoHighWord) {
  RFC1321Context context;
  RFC1321Load(&context);
  // 2^32 - 8 is one byte short of overflowing the low word. Adding 8 bits must give low 0 and high
  // 1, and the next 16 bits must not carry again. The count is set by hand and no longer matches
  // the data, so no digest is computed here.
  context.bitCountLow = 0xFFFFFFF8;
  RFC1321AddMsg(&context, "x", 1);
  EXPECT_EQ(context.bitCountLow, 0u);
  EXPECT_EQ(context.bitCountHigh, 1u);
  RFC1321AddMsg(&context, "xy", 2);
  EXPECT_EQ(context.bitCountLow, 16u);
  EXPECT_EQ(context.bitCountHigh, 1u);
}

// 2^29 bytes are 2^32 bits: the count of one call reaches past the low word. The zero pages of
// an untouched anonymous mapping cost no memory.
TEST(Md5Digest, MessageOfFourGibibits) {
  constexpr std::size_t kSize = std::size_t{1} << 29;
  // The mapping is read-only, so a write to the message by the code under test would fault.
  void* zeros = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(zeros, MAP_FAILED);
  RFC1321Context context;
  RFC1321Load(&context);
  RFC1321AddMsg(&context, "", 0);
  // The size itself fits in a u32, but 2^29 * 8 does not: the low word becomes 0 and the high word
  // must receive the 1.
  RFC1321AddMsg(&context, zeros, static_cast<u32>(kSize));
  EXPECT_EQ(context.bitCountLow, 0u);
  EXPECT_EQ(context.bitCountHigh, 1u);
  RFC1321ComputeMsgDigest(&context);
  EXPECT_EQ(Hex(context.digest, 16), "AA559B4E3523A6C931F08F4DF52D58F2");
  munmap(zeros, kSize);
}

TEST(Md5Context, LoadAndUnLoad) {
  RFC1321Context context;
  // Filled with a nonzero pattern first, so a field that loading fails to set cannot pass as zero
  // by chance.
  std::memset(&context, 0xA5, sizeof context);
  RFC1321Load(&context);
  EXPECT_EQ(context.bitCountLow, 0u);
  EXPECT_EQ(context.bitCountHigh, 0u);
  EXPECT_EQ(context.state[0], 0x67452301u);
  EXPECT_EQ(context.state[1], 0xEFCDAB89u);
  EXPECT_EQ(context.state[2], 0x98BADCFEu);
  EXPECT_EQ(context.state[3], 0x10325476u);
  EXPECT_EQ(context.bufferedBytes, 0u);
  EXPECT_EQ(Hex(context.digest, 16), std::string(32, '0'));

  RFC1321AddMsg(&context, "abc", 3);
  RFC1321ComputeMsgDigest(&context);
  RFC1321UnLoad(&context);
  // Unloading must clear every byte of the context, digest included, so a caller has to copy the
  // digest out beforehand. The comparison covers the whole object, not just named fields.
  const u8 zero[sizeof context] = {};
  EXPECT_EQ(sizeof context, 108u);
  EXPECT_EQ(std::memcmp(&context, zero, sizeof context), 0);
}

// The padded single block of "abc", given as message words.
TEST(Md5Context, TransformOfOnePaddedBlock) {
  u32 words[16] = {};
  words[0] = 0x80636261;  // 'a' 'b' 'c' 0x80, little-endian
  words[14] = 24;         // the bit count
  RFC1321Context context;
  RFC1321Load(&context);
  RFC1321Transform(&context, words);
  u8 digest[16];
  // Copying the state words as bytes gives the digest's byte order on a little-endian host.
  std::memcpy(digest, context.state, sizeof digest);
  EXPECT_EQ(Hex(digest, 16), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Md5Steps, SineTableOfRfc1321) {
  const u32 rfcTable[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
      0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
      0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
      0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
      0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
      0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
      0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
      0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
      0xeb86d391,
  };
  // T[i] is the integer part of 2^32 * |sin(i)|, with i in radians counted from 1, hence the index
  // i - 1. Since sin(0) is 0, T[0] is 0 too.
  for (u32 i = 1; i <= 64; ++i) EXPECT_EQ(RFC1321Step4T(i), rfcTable[i - 1]) << "T[" << i << "]";
  EXPECT_EQ(RFC1321Step4T(0), 0u);
}

TEST(Md5Steps, RotateLeft) {
  // Counts of 32 and above act modulo 32, so 36 rotates like 4, and 0 and 32 return x unchanged.
  // For 0x80000001 rotated by 1, the top bit comes round to bit 0 and gives 3.
  const struct {
    u32 x, s, rotated;
  } cases[] = {
      {0x80000001, 1, 0x00000003},  {0x12345678, 0, 0x12345678},  {0x12345678, 4, 0x23456781},
      {0x12345678, 31, 0x091A2B3C}, {0x12345678, 32, 0x12345678}, {0x12345678, 36, 0x23456781},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RFC1321Step4RotateLeft(c.x, c.s), c.rotated) << std::hex << c.x << " <<< " << c.s;
  }
}

TEST(Md5Steps, OneStepOfEachRound) {
  using StepFn = void (*)(u32*, u32*, u32*, u32*, const u32*, u32, u32, u32);
  const u32 a0 = 0x67452301, b = 0xEFCDAB89, c = 0x98BADCFE, d = 0x10325476;
  // Only word 3, the one the steps are told to use, is nonzero, so reading another word would
  // change the sum.
  const u32 X[16] = {0, 0, 0, 0x11111111, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    StepFn step;
    u32 f;  // the round's function of b, c, d
  } rounds[] = {
      {RFC1321Step4Round1, (b & c) | (~b & d)},
      {RFC1321Step4Round2, (b & d) | (c & ~d)},
      {RFC1321Step4Round3, b ^ c ^ d},
      {RFC1321Step4Round4, c ^ (b | ~d)},
  };
  for (const auto& round : rounds) {
    // T[7] = 0xA8304613; i = 0 is outside the RFC's steps and takes T[0] = 0.
    for (u32 i : {7u, 0u}) {
      u32 a = a0, bb = b, cc = c, dd = d;
      round.step(&a, &bb, &cc, &dd, X, 3, 12, i);
      u32 sum = a0 + round.f + 0x11111111 + (i == 7 ? 0xA8304613 : 0);
      // The step rotates the sum left by 12 (right part 32 - 12 = 20) and adds b only afterwards.
      // All additions wrap modulo 2^32.
      EXPECT_EQ(a, b + ((sum << 12) | (sum >> 20)));
      EXPECT_EQ(bb, b);
      EXPECT_EQ(cc, c);
      EXPECT_EQ(dd, d);
    }
  }
}

// The compression function written out with the step functions, exactly as RFC 1321 section
// 3.4 lists the steps, agrees with RFC1321Transform.
void TransformBySteps(u32 state[4], const u32 X[16]) {
  u32 a = state[0], b = state[1], c = state[2], d = state[3];
  const u32 wordOrder[4][2] = {{0, 1}, {1, 5}, {5, 3}, {0, 7}};  // first word, stride
  const u32 shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  using StepFn = void (*)(u32*, u32*, u32*, u32*, const u32*, u32, u32, u32);
  const StepFn steps[4] = {RFC1321Step4Round1, RFC1321Step4Round2, RFC1321Step4Round3,
                           RFC1321Step4Round4};
  for (u32 round = 0; round < 4; ++round) {
    for (u32 n = 0; n < 16; ++n) {
      // The second round takes words 1, 6, 11, 0, 5, ... and the fourth takes 0, 7, 14, 5, ...;
      // each stride is odd, so a round uses all 16 words once.
      u32 k = (wordOrder[round][0] + wordOrder[round][1] * n) % 16;
      // Runs from 1 to 64 across the rounds; round 1 with n = 3 gives 20.
      u32 i = 16 * round + n + 1;
      u32 s = shifts[round][n % 4];
      // The register that is updated moves from a to d, c and b, and the roles are back in place
      // after four steps.
      switch (n % 4) {  // [abcd], [dabc], [cdab], [bcda]
        case 0:
          steps[round](&a, &b, &c, &d, X, k, s, i);
          break;
        case 1:
          steps[round](&d, &a, &b, &c, X, k, s, i);
          break;
        case 2:
          steps[round](&c, &d, &a, &b, X, k, s, i);
          break;
        case 3:
          steps[round](&b, &c, &d, &a, X, k, s, i);
          break;
      }
    }
  }
  // state still holds the values from before the block, because the steps worked on copies; adding
  // them is the last part of the compression.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

TEST(Md5Steps, StepsMakeTheTransform) {
  // The fixed seed makes every run use the same blocks. Both states carry over from block to
  // block, so the loop stops at the first difference rather than reporting all the later ones it
  // would cause.
  std::mt19937 random(1321);
  RFC1321Context context;
  RFC1321Load(&context);
  u32 reference[4];
  std::memcpy(reference, context.state, sizeof reference);
  for (int block = 0; block < 50; ++block) {
    u32 X[16];
    for (u32& word : X) word = static_cast<u32>(random());
    RFC1321Transform(&context, X);
    TransformBySteps(reference, X);
    ASSERT_EQ(std::memcmp(context.state, reference, sizeof reference), 0) << "block " << block;
  }
}

// The key is the digest of the text with its zero byte: "abc" is hashed as four bytes, so its key
// differs from the plain MD5 of "abc".
TEST(Md5Key, DigestOfTextAndTerminator) {
  const struct {
    const char* text;
    const char* key;
  } cases[] = {
      {"", "93B885ADFE0DA089CDF634904FD59F71"},
      {"abc", "147A664A2CA9410911E61986D3F0D52A"},
      {"A", "8214D1003F68A7D9B0356C0CBD7EEE1A"},
      {"jobs", "6241EE6331A54BBEA95D2C52D61D6B83"},
      {"/var/opt/volmar/quorvane/.ipc/.lxsuptIPCini", "ADA3C69E1DEC17A694270DEF88051387"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char key[40];
    // With no zero in the buffer beforehand, the string comparison passes only if the call writes
    // the terminator itself.
    std::memset(key, 'z', sizeof key);
    u32 size = sizeof key;
    ASSERT_EQ(SUPTMiscGetUTF8MD5KeyFromStr(c.text, key, &size), SUPT_STATUS_SUCCESS);
    EXPECT_STREQ(key, c.key);
    EXPECT_EQ(size, 33u);
  }
}

TEST(Md5Key, CapacityAndArguments) {
  char key[33];
  std::memset(key, 'z', sizeof key);
  // One short of the 32 digits plus terminator. The call refuses, reports the needed 33 through
  // size and leaves the first character alone; a size of 0 gets the same answer.
  u32 size = 32;
  EXPECT_EQ(SUPTMiscGetUTF8MD5KeyFromStr("abc", key, &size), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 33u);
  EXPECT_EQ(key[0], 'z');
  size = 0;
  EXPECT_EQ(SUPTMiscGetUTF8MD5KeyFromStr("abc", key, &size), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 33u);

  size = 33;
  ASSERT_EQ(SUPTMiscGetUTF8MD5KeyFromStr("abc", key, &size), SUPT_STATUS_SUCCESS);
  // Comparing 33 characters includes the terminator, at exactly the smallest accepted capacity.
  EXPECT_EQ(std::string(key, 33), std::string("147A664A2CA9410911E61986D3F0D52A") + '\0');

  // The capacity is sufficient, so the status can come only from the null argument.
  size = 33;
  EXPECT_EQ(SUPTMiscGetUTF8MD5KeyFromStr(nullptr, key, &size), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SUPTMiscGetUTF8MD5KeyFromStr("abc", nullptr, &size), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SUPTMiscGetUTF8MD5KeyFromStr("abc", key, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(size, 33u);
}

}  // namespace
