// Hex dumps, compared line for line with lines written out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pyxcfl/sstr.h"

namespace {

using Bytes = std::vector<u8>;

// A dump line from its two hand-written parts: offset and hex columns from column 0, the
// character column from column 62; spaces fill up to column 78, then CR LF.
std::string Line(const std::string& offsetAndHex, const std::string& chars) {
  // A full line has 12 characters of offset and 47 of hex, 59 in all, padded to 62. Sixteen
  // characters reach 78, one space makes 79, and CR LF brings the line to 81.
  std::string line = offsetAndHex;
  line.resize(62, ' ');
  line += chars;
  line.resize(79, ' ');
  return line + "\r\n";
}

std::vector<std::string> Lines(const std::string& dump) {
  std::vector<std::string> lines;
  // Cuts by length, not at line ends, so a line of the wrong width shifts all that follow. Callers
  // check first that the size is a multiple of 81.
  for (std::size_t at = 0; at < dump.size(); at += 81) lines.push_back(dump.substr(at, 81));
  return lines;
}

std::string DumpUtf8(const Bytes& data, u32 baseOffset) {
  SSUTF8Str ss{};
  SSUTF8StrAlloc(&ss, 32);
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
  EXPECT_EQ(BufToSSUTF8Str(&ss, data.data(), static_cast<u32>(data.size()), baseOffset),
            SUPT_STATUS_SUCCESS);
  // The text is copied out before the record is freed.
  std::string text(reinterpret_cast<const char*>(ss.pStr), ss.strLen);
  SSUTF8StrFree(&ss);
  return text;
}

struct DumpCase {
  const char* what;
  Bytes data;
  u32 baseOffset;
  std::vector<std::string> lines;
};

std::vector<DumpCase> Cases() {
  Bytes sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(static_cast<u8>(i));
  // Covers both edges of the character column: space and 'z' (0x7A) are shown, while 0x7B to 0x7E
  // become dots although they are printable ASCII.
  const Bytes mixed = {0x48, 0x69, 0x20, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,
                       0x7F, 0x80, 0xFF, 0x00, 0x1F, 0x41, 0x0D, 0x0A};
  Bytes seventeen = sixteen;
  seventeen.push_back('Q');
  // 21 bytes leave five for the second line, just enough for a group mark before the last one.
  Bytes partial = mixed;
  for (char c : std::string("01234")) partial.push_back(static_cast<u8>(c));
  Bytes multi;
  for (char c : std::string("The quick brown fox jumps over the lazy dog.")) multi.push_back(c);
  // A colon replaces the space after every fourth byte, but only if another byte follows on the
  // line, so four bytes alone end without one. The offset is 32-bit: 0xFFFFFFF8 plus 16 continues
  // at 0x00000008.
  return {
      {"short", {'A', 'B'}, 0x10, {Line("0x00000010: 41 42", "AB")}},
      {"four bytes, no group mark", {'0', '1', '2', '3'}, 0,
       {Line("0x00000000: 30 31 32 33", "0123")}},
      {"exactly sixteen", sixteen, 0,
       {Line("0x00000000: 00 01 02 03:04 05 06 07:08 09 0A 0B:0C 0D 0E 0F", "................")}},
      {"printable range ends at z", mixed, 0xABCDEF00,
       {Line("0xABCDEF00: 48 69 20 7A:7B 7C 7D 7E:7F 80 FF 00:1F 41 0D 0A", "Hi z.........A..")}},
      {"seventeen", seventeen, 0,
       {Line("0x00000000: 00 01 02 03:04 05 06 07:08 09 0A 0B:0C 0D 0E 0F", "................"),
        Line("0x00000010: 51", "Q")}},
      {"partial last line", partial, 0x100,
       {Line("0x00000100: 48 69 20 7A:7B 7C 7D 7E:7F 80 FF 00:1F 41 0D 0A", "Hi z.........A.."),
        Line("0x00000110: 30 31 32 33:34", "01234")}},
      {"multi-line", multi, 0,
       {Line("0x00000000: 54 68 65 20:71 75 69 63:6B 20 62 72:6F 77 6E 20", "The quick brown "),
        Line("0x00000010: 66 6F 78 20:6A 75 6D 70:73 20 6F 76:65 72 20 74", "fox jumps over t"),
        Line("0x00000020: 68 65 20 6C:61 7A 79 20:64 6F 67 2E", "he lazy dog.")}},
      {"offset wraps at 32 bits", seventeen, 0xFFFFFFF8,
       {Line("0xFFFFFFF8: 00 01 02 03:04 05 06 07:08 09 0A 0B:0C 0D 0E 0F", "................"),
        Line("0x00000008: 51", "Q")}},
  };
}

TEST(HexDump, LinesColumnForColumn) {
  // The example line written out whole, to pin the helper's columns too.
  ASSERT_EQ(Line("0x00000000: 00 01 02 03:04 05 06 07:08 09 0A 0B:0C 0D 0E 0F", "................"),
            "0x00000000: 00 01 02 03:04 05 06 07:08 09 0A 0B:0C 0D 0E 0F   ................ \r\n");
  for (const DumpCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::string dump = DumpUtf8(c.data, c.baseOffset);
    // Stops here on a wrong size, since Lines would cut such a dump at the wrong places.
    ASSERT_EQ(dump.size() % 81, 0u);
    EXPECT_EQ(Lines(dump), c.lines);
  }
}

TEST(HexDump, AppendsAfterTheText) {
  SSUTF8Str ss{};
  SSUTF8StrAlloc(&ss, 8);
  SSUTF8StrNCatUTF8Str(&ss, "head\n", 0);
  const u8 data[] = {'A', 'B'};
  // The dump starts right after the existing text and adds no line break of its own, so "head\n"
  // brings its own.
  ASSERT_EQ(BufToSSUTF8Str(&ss, data, 2, 0x10), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ss.pStr), ss.strLen),
            "head\n" + Line("0x00000010: 41 42", "AB"));
  SSUTF8StrFree(&ss);
}

TEST(HexDump, NothingToDumpAndMissingBuffers) {
  SSUTF8Str ss{};
  SSUTF8StrAlloc(&ss, 8);
  const u8 byte = 1;
  // Null data counts as nothing to dump, even with a size of 16.
  EXPECT_EQ(BufToSSUTF8Str(&ss, nullptr, 16, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(BufToSSUTF8Str(&ss, &byte, 0, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ss.strLen, 0u);
  SSUTF8StrFree(&ss);

  SSUTF8Str noBuffer{};
  EXPECT_EQ(BufToSSUTF8Str(&noBuffer, &byte, 1, 0), SUPT_STATUS_FAILURE);
  // With nothing to dump the UTF-8 version succeeds even without a buffer, while the UCS-2 version
  // below fails for the same input. A null record is an invalid argument in both.
  EXPECT_EQ(BufToSSUTF8Str(&noBuffer, nullptr, 0, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(BufToSSUTF8Str(nullptr, &byte, 1, 0), SUPT_STATUS_INVALID_ARGUMENT);

  SSUCS2Str noUnits{};
  EXPECT_EQ(BufToSSUCS2Str(&noUnits, &byte, 1, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(BufToSSUCS2Str(&noUnits, nullptr, 0, 0), SUPT_STATUS_FAILURE);
  EXPECT_EQ(BufToSSUCS2Str(nullptr, &byte, 1, 0), SUPT_STATUS_INVALID_ARGUMENT);
}

TEST(HexDumpString, WholeDumpOfExactSize) {
  for (const DumpCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Goes in as the number of data bytes and comes back as the size of the string with its
    // terminator: two lines give 2 * 81 + 1 = 163.
    u32 size = static_cast<u32>(c.data.size());
    astring* dump = BinaryToUTF8HexDump(c.data.data(), &size, c.baseOffset);
    ASSERT_NE(dump, nullptr);
    std::string expected;
    for (const std::string& line : c.lines) expected += line;
    EXPECT_EQ(std::string(dump), expected);
    EXPECT_EQ(size, expected.size() + 1);
    std::free(dump);
  }
}

TEST(HexDumpString, EmptyBlockGivesAnEmptyString) {
  const u8 byte = 1;
  for (const u8* data : {static_cast<const u8*>(nullptr), &byte}) {
    // Tries both forms of an empty block: no data with size 5, and real data with size 0. Each
    // yields an allocated empty string of size 1, which the caller still has to free.
    u32 size = data == nullptr ? 5 : 0;
    astring* dump = BinaryToUTF8HexDump(data, &size, 0);
    ASSERT_NE(dump, nullptr);
    EXPECT_STREQ(dump, "");
    EXPECT_EQ(size, 1u);
    std::free(dump);
  }
  // Without a size there is no way to know the length, so the result is null.
  EXPECT_EQ(BinaryToUTF8HexDump(&byte, nullptr, 0), nullptr);
}

TEST(HexDumpUcs2, SameLinesAsUnits) {
  for (const DumpCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    SSUCS2Str ss{};
    SSUCS2StrAlloc(&ss, 4);
    // The leading '>' shows that the dump is appended and does not replace the text.
    const ustring head[] = {'>', 0};
    SSUCS2StrNCatUCS2Str(&ss, head, 0);
    ASSERT_EQ(BufToSSUCS2Str(&ss, c.data.data(), static_cast<u32>(c.data.size()), c.baseOffset),
              SUPT_STATUS_SUCCESS);
    std::u16string expected = u">";
    // The lines are pure ASCII, so widening each char to one unit gives the expected UCS-2 text.
    for (const std::string& line : c.lines) expected.append(line.begin(), line.end());
    EXPECT_EQ(std::u16string(ss.pStr, ss.pStr + ss.strLen), expected);
    EXPECT_EQ(ss.pStr[ss.strLen], 0);
    SSUCS2StrFree(&ss);
  }
}

TEST(HexDumpUcs2, NothingToDumpAppendsNothing) {
  SSUCS2Str ss{};
  SSUCS2StrAlloc(&ss, 8);
  // The record has a buffer this time, so an empty dump succeeds.
  EXPECT_EQ(BufToSSUCS2Str(&ss, nullptr, 0, 0), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ss.strLen, 0u);
  SSUCS2StrFree(&ss);
}

}  // namespace
