// Typed writers: the texts they write, their sizes, and values read back by type code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ini_fixture.h"

namespace pyxcfl_ini_test {
namespace {

// Writes through the typed writers and reads the file back as plain text, so that an error shared
// by typed writer and typed reader cannot hide.
class TypedWrite : public IniTest {
 protected:
  // The text that a write of the value by type code leaves in the file.
  std::string TextOf(u32 typeCode, const void* value, u32 size) {
    // Calls within a test share one file and key, so each write replaces the value of the one
    // before.
    std::string path = Path("typed.ini");
    s32 status = WriteINIPathFileValue("s", "k", typeCode, value, size, path.c_str(), TRUE);
    // A failed write comes back as text too, so a mismatch shows the status instead of a stale
    // value.
    if (status != SUPT_STATUS_SUCCESS) return "status " + std::to_string(status);
    return ReadText(path, "s", "k").value;
  }
  // For values of fixed size; blocks and strings go to the overload above with their size in
  // bytes.
  template <typename T>
  std::string TextOf(u32 typeCode, T value) {
    return TextOf(typeCode, &value, sizeof value);
  }
};

TEST_F(TypedWrite, ValueTexts) {
  EXPECT_EQ(TextOf<s32>(INI_TYPE_S32, -5), "-5");
  EXPECT_EQ(TextOf<s32>(INI_TYPE_S32, INT32_MIN), "-2147483648");
  EXPECT_EQ(TextOf<u32>(INI_TYPE_U32, UINT32_MAX), "4294967295");
  EXPECT_EQ(TextOf<s64>(INI_TYPE_S64, INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(TextOf<u64>(INI_TYPE_U64, UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(TextOf<d64>(INI_TYPE_D64, 1.5), "1.50000000");
  EXPECT_EQ(TextOf<d64>(INI_TYPE_D64, -0.125), "-0.12500000");
  EXPECT_EQ(TextOf<d64>(INI_TYPE_D64, 1e20), "100000000000000000000.00000000");
  // 1e308 has 309 digits before the point; the point and eight decimals add 9. The writer's buffer
  // must hold them all.
  EXPECT_EQ(TextOf<d64>(INI_TYPE_D64, 1e308).size(), 309u + 9u);
  EXPECT_EQ(TextOf<booln>(INI_TYPE_BOOLN, 1), "TRUE");
  EXPECT_EQ(TextOf<booln>(INI_TYPE_BOOLN, 0), "FALSE");
  EXPECT_EQ(TextOf<booln>(INI_TYPE_BOOLN, 2), "FALSE") << "only 1 is TRUE";
  const u8 block[] = {0x0A, 0xFF};
  EXPECT_EQ(TextOf(INI_TYPE_BINARY, block, 2), "0x0A,0xFF");
  const ustring title[] = {'G', 0xFC, 0};
  // Each unit is written low byte first, terminator included: 'G' is 0x47,0x00.
  EXPECT_EQ(TextOf(INI_TYPE_USTRING, title, sizeof title), "0x47,0x00,0xFC,0x00,0x00,0x00");
  EXPECT_EQ(TextOf(INI_TYPE_ASTRING, "text", 5), "text");
}

// The refused writes come first and one look at the file then shows that none of them changed it.
// The deletions follow, on the same two keys.
TEST_F(TypedWrite, SizesAndDeletion) {
  std::string path = Make("sizes.ini", "[s]\nk=1\nj=2\n");
  const char* p = path.c_str();
  // Eight bytes, enough to back each size that is passed with it below.
  const u64 wide = 7;
  EXPECT_EQ(WriteINIFileValue_u32("s", "k", &wide, 3, p, TRUE), SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(WriteINIFileValue_s64("s", "k", &wide, 4, p, TRUE), SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(WriteINIFileValue_booln("s", "k", &wide, 1, p, TRUE), SUPT_STATUS_BAD_SIZE);
  // A null value counts as a deletion only together with size 0; with any other size it is a bad
  // size.
  EXPECT_EQ(WriteINIFileValue_s32("s", "k", nullptr, 4, p, TRUE), SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(WriteINIFileValue_s32(nullptr, "k", &wide, 4, p, TRUE), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(WriteINIFileValue_s32("s", nullptr, &wide, 4, p, TRUE), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(WriteINIFileValue_s32("s", "k", &wide, 4, nullptr, TRUE), SUPT_STATUS_BAD_PARAMETER);
  // A hex list takes four characters for each byte and a comma between them, so n bytes need 5n -
  // 1. For 1639 that is 8194, past the 8192 of a text value.
  std::vector<u8> block(2049, 0x11);
  EXPECT_EQ(WriteINIFileValue_binary("s", "k", block.data(), 0, p, TRUE), SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(WriteINIFileValue_binary("s", "k", block.data(), 2049, p, TRUE), SUPT_STATUS_BAD_SIZE);
  // 1638 bytes make a hex list of 8189 bytes, the longest that fits a text value.
  EXPECT_EQ(WriteINIFileValue_binary("s", "k", block.data(), 1639, p, TRUE), SUPT_STATUS_BAD_SIZE);
  const ustring title[] = {'a', 'b', 0};
  // The title takes 6 bytes. A size of 4 leaves out the terminator and 8 goes past it; the size
  // must match exactly.
  EXPECT_EQ(WriteINIFileValue_ustring("s", "k", title, 4, p, TRUE), SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(WriteINIFileValue_ustring("s", "k", title, 8, p, TRUE), SUPT_STATUS_BAD_SIZE);
  for (u32 code : {0u, 10u}) {
    EXPECT_EQ(WriteINIPathFileValue("s", "k", code, &wide, 8, p, TRUE), SUPT_STATUS_BAD_PARAMETER);
  }
  EXPECT_EQ(Slurp(path), "[s]\nk=1\nj=2\n");

  // No value and size 0 deletes the key, for every type.
  EXPECT_EQ(WriteINIFileValue_s32("s", "k", nullptr, 0, p, TRUE), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(WriteINIFileValue_binary("s", "j", nullptr, 0, p, TRUE), SUPT_STATUS_SUCCESS);
  // The section line stays when its last key is gone.
  EXPECT_EQ(Slurp(path), "[s]\n");
  // The file has no section "t", and a deletion there ends with an error instead of success.
  EXPECT_EQ(WriteINIFileValue_d64("t", "k", nullptr, 0, p, TRUE), SUPT_STATUS_BAD_SIZE);
}

// Values are given as raw bytes and compared as raw bytes, so one loop serves fixed and variable
// sizes. The double must survive "%.8f": 1.5 does, while 1e-9 would come back as 0.
TEST_F(TypedWrite, EveryTypeReadsBack) {
  std::string path = Path("round.ini");
  const char* p = path.c_str();
  std::vector<u8> block(1638);
  // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<u8>(i * 7);
  const ustring title[] = {'x', 0x20AC, 0xD7FF, 0};
  // The literals spell numbers low byte first, as a little-endian host stores them: 00 00 00 80 is
  // 0x80000000, which is INT32_MIN.
  const struct {
    u32 code;
    const void* value;
    u32 size;
  } values[] = {
      {INI_TYPE_ASTRING, "some text", 10},
      {INI_TYPE_USTRING, title, sizeof title},
      {INI_TYPE_BINARY, block.data(), static_cast<u32>(block.size())},
      {INI_TYPE_BOOLN, "\x01\x00", 2},
      {INI_TYPE_U32, "\xFF\xFF\xFF\xFF", 4},
      {INI_TYPE_S32, "\x00\x00\x00\x80", 4},
      {INI_TYPE_U64, "\x01\x02\x03\x04\x05\x06\x07\x08", 8},
      {INI_TYPE_S64, "\x00\x00\x00\x00\x00\x00\x00\x80", 8},
      {INI_TYPE_D64, "\x00\x00\x00\x00\x00\x00\xF8\x3F", 8},  // 1.5
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.code);
    // A key for each type code, so the file grows and later values are found behind earlier ones.
    std::string key = "k" + std::to_string(v.code);
    ASSERT_EQ(WriteINIPathFileValue("s", key.c_str(), v.code, v.value, v.size, p, TRUE), 0);
    // Sixteen bytes more than needed, so the capacity differs from the value's size.
    std::vector<u8> back(v.size + 16, 0xEE);
    u32 size = static_cast<u32>(back.size());
    ASSERT_EQ(
        ReadINIPathFileValue("s", key.c_str(), v.code, back.data(), &size, nullptr, 0, p, TRUE), 0);
    // Only these three types return the length they used; a successful read of a fixed type leaves
    // the size at the capacity.
    if (v.code == INI_TYPE_ASTRING || v.code == INI_TYPE_USTRING || v.code == INI_TYPE_BINARY) {
      EXPECT_EQ(size, v.size);
    }
    EXPECT_EQ(std::memcmp(back.data(), v.value, v.size), 0);
  }
}

}  // namespace
}  // namespace pyxcfl_ini_test
