// Byte blocks as hex text and hex lists, and both parsed back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pyxcfl/sstr.h"

namespace {

using Bytes = std::vector<u8>;

struct Rendered {
  bool made;
  std::string text;
  u32 size;
};

Rendered Render(astring* (*fn)(const u8*, u32*), const Bytes& data, u32 size) {
  astring* text = fn(data.empty() ? nullptr : data.data(), &size);
  Rendered r{text != nullptr, text != nullptr ? std::string(text) : "", size};
  std::free(text);
  return r;
}

struct Parsed {
  bool made;
  Bytes bytes;
  u32 size;
};

Parsed ParseHex(const std::string& text, u32 size) {
  u8* block = UTF8HexToBinary(text.c_str(), &size);
  Parsed p{block != nullptr, block != nullptr ? Bytes(block, block + size) : Bytes{}, size};
  std::free(block);
  return p;
}

Parsed ParseList(std::string text, u32 size) {
  u8* block = UTF8HexListToBinary(text.data(), &size);
  Parsed p{block != nullptr, block != nullptr ? Bytes(block, block + size) : Bytes{}, size};
  std::free(block);
  return p;
}

TEST(HexText, TwoUpperCaseDigitsPerByte) {
  const Rendered r = Render(BinaryToUTF8Hex, {0x0A, 0xFF}, 2);
  EXPECT_TRUE(r.made);
  EXPECT_EQ(r.text, "0AFF");
  EXPECT_EQ(r.size, 5u);

  Bytes all(256);
  std::string expected;
  for (int i = 0; i < 256; ++i) {
    all[i] = static_cast<u8>(i);
    expected += "0123456789ABCDEF"[i >> 4];
    expected += "0123456789ABCDEF"[i & 15];
  }
  const Rendered every = Render(BinaryToUTF8Hex, all, 256);
  EXPECT_EQ(every.text, expected);
  EXPECT_EQ(every.size, 513u);
}

TEST(HexList, ZeroXItemsJoinedByCommas) {
  const Rendered r = Render(BinaryToUTF8HexList, {0x0A, 0xFF}, 2);
  EXPECT_TRUE(r.made);
  EXPECT_EQ(r.text, "0x0A,0xFF");
  EXPECT_EQ(r.size, 10u);

  const Rendered one = Render(BinaryToUTF8HexList, {0x00}, 1);
  EXPECT_EQ(one.text, "0x00");
  EXPECT_EQ(one.size, 5u);
}

TEST(HexRendering, NothingToRenderGivesNullAndKeepsTheSize) {
  for (auto fn : {BinaryToUTF8Hex, BinaryToUTF8HexList}) {
    const Rendered none = Render(fn, {}, 4);
    EXPECT_FALSE(none.made);
    EXPECT_EQ(none.size, 4u);
    const Rendered empty = Render(fn, {1}, 0);
    EXPECT_FALSE(empty.made);
    EXPECT_EQ(empty.size, 0u);
    const u8 byte = 1;
    EXPECT_EQ(fn(&byte, nullptr), nullptr);
  }
}

TEST(HexRendering, TextsPastFourGibibytesAreRefused) {
  // Only the counts matter: the functions must refuse before reading the data.
  const u8 byte = 0;
  u32 size = 0x80000000u;
  EXPECT_EQ(BinaryToUTF8Hex(&byte, &size), nullptr);
  EXPECT_EQ(size, 0x80000000u);
  size = 0x33333333u;  // 5n + 1 passes 0xFFFFFFFF
  EXPECT_EQ(BinaryToUTF8HexList(&byte, &size), nullptr);
  EXPECT_EQ(size, 0x33333333u);
}

struct HexParseCase {
  const char* text;
  u32 size;
  Bytes expected;
};

TEST(HexParsing, PairsAsScanfReadsThem) {
  const HexParseCase cases[] = {
      {"0AFF", 5, {0x0A, 0xFF}},
      {"0aff", 5, {0x0A, 0xFF}},
      {"0AF", 4, {0x0A, 0x0F}},     // a last single digit is its own byte
      {"0Azz", 5, {0x0A}},          // the first pair without a number ends it
      {"zz0A", 5, {}},
      {"", 1, {}},
      {" A0B", 5, {0x0A, 0x0B}},    // a blank before a digit is skipped
      {"-1", 3, {0xFF}},            // a sign: the low byte of the negative value
      {"-F", 3, {0xF1}},
      {"+1", 3, {0x01}},
      {"0x10", 5, {0x00, 0x10}},    // "0x" alone reads as 0
      {"1z", 3, {0x01}},            // reading stops at the first non-digit
      {"0A1", 4, {0x0A, 0x01}},
      {"0AFF", 1, {0x0A}},          // a stated size shorter than the text bounds the output
      {"0AFF", 0, {0x0A}},
  };
  for (const HexParseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" size " << c.size);
    const Parsed p = ParseHex(c.text, c.size);
    EXPECT_TRUE(p.made);
    EXPECT_EQ(p.bytes, c.expected);
    EXPECT_EQ(p.size, c.expected.size());
  }
  u32 size = 5;
  EXPECT_EQ(UTF8HexToBinary(nullptr, &size), nullptr);
  EXPECT_EQ(UTF8HexToBinary("0A", nullptr), nullptr);
}

TEST(HexListParsing, ItemsSplitAtCommas) {
  const HexParseCase cases[] = {
      {"0x0A,0xFF", 10, {0x0A, 0xFF}},
      {"0A,ff", 10, {0x0A, 0xFF}},          // the 0x is optional
      {"0x0A,zz,0xFF", 15, {0x0A}},          // the first item without a number ends it
      {"0x0A,,0xFF", 15, {0x0A, 0xFF}},      // empty items are skipped
      {"", 5, {}},
      {"0x00", 5, {0x00}},
  };
  for (const HexParseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" size " << c.size);
    const Parsed p = ParseList(c.text, c.size);
    EXPECT_TRUE(p.made);
    EXPECT_EQ(p.bytes, c.expected);
    EXPECT_EQ(p.size, c.expected.size());
  }
}

TEST(HexListParsing, SplitsTheTextInPlace) {
  char text[] = "0x0A,0xFF";
  u32 size = sizeof text;
  u8* block = UTF8HexListToBinary(text, &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(std::memcmp(text, "0x0A\0" "0xFF", sizeof text), 0);
  std::free(block);
}

TEST(HexListParsing, RefusesListsThatAreNotBytesOfTheStatedSize) {
  struct Case {
    const char* text;
    u32 size;
    u32 sizeAfter;
  };
  const Case cases[] = {
      {"0x0A,0xFF", 9, 9},            // not a multiple of 5: size kept
      {"0x0A,0xFF", 11, 11},
      {"0x1FF,0x0", 10, 0},           // an item above 0xFF
      {"-1", 5, 0},                   // negative items wrap far above 0xFF
      {"0x100000000", 15, 0},         // past 32 bits is no byte either
      {"1,2,3,4,5", 10, 0},           // five items where the size allows two
      {"0x0A", 0, 0},                 // no room at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" size " << c.size);
    const Parsed p = ParseList(c.text, c.size);
    EXPECT_FALSE(p.made);
    EXPECT_EQ(p.size, c.sizeAfter);
  }
  char text[] = "0x0A";
  u32 size = 5;
  EXPECT_EQ(UTF8HexListToBinary(nullptr, &size), nullptr);
  EXPECT_EQ(UTF8HexListToBinary(text, nullptr), nullptr);
}

TEST(HexRoundTrip, RandomBlocksComeBackUnchanged) {
  std::mt19937 random(7);
  for (u32 length : {1u, 2u, 15u, 16u, 255u, 1000u}) {
    Bytes data(length);
    for (u8& b : data) b = static_cast<u8>(random());
    SCOPED_TRACE(length);

    u32 size = length;
    astring* hex = BinaryToUTF8Hex(data.data(), &size);
    ASSERT_NE(hex, nullptr);
    u8* back = UTF8HexToBinary(hex, &size);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(back, back + size), data);
    std::free(back);
    std::free(hex);

    size = length;
    astring* list = BinaryToUTF8HexList(data.data(), &size);
    ASSERT_NE(list, nullptr);
    back = UTF8HexListToBinary(list, &size);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(back, back + size), data);
    std::free(back);
    std::free(list);
  }
}

}  // namespace
