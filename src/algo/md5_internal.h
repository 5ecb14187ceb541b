// Pieces of the MD5 digest shared by the digest, its step functions and the key strings.
#pragma once

#include <bit>
#include <cstddef>

#include "pyxcfl/types.h"

namespace pyxcfl {

// The digest reads message words and writes the digest straight from and to memory, which is
// little-endian on every platform the suite runs on.
static_assert(std::endian::native == std::endian::little);

inline constexpr std::size_t kMd5BlockSize = 64;

// T[1..64] of RFC 1321 at index 0..63: the integer parts of 4294967296 * |sin(i)|. Kept as a
// table so that the compression function needs no floating point; the tests hold it against
// RFC1321Step4T.
inline constexpr u32 kMd5Sine[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// The round functions of RFC 1321 section 3.4.
constexpr u32 Md5F(u32 x, u32 y, u32 z) { return (x & y) | (~x & z); }
constexpr u32 Md5G(u32 x, u32 y, u32 z) { return (x & z) | (y & ~z); }
constexpr u32 Md5H(u32 x, u32 y, u32 z) { return x ^ y ^ z; }
constexpr u32 Md5I(u32 x, u32 y, u32 z) { return y ^ (x | ~z); }

// Runs the compression function over `count` consecutive 64-byte blocks at `blocks`, which
// need no particular alignment, and adds the results into state.
void Md5Compress(u32 state[4], const u8* blocks, std::size_t count);

}  // namespace pyxcfl
