// Typed readers: the texts they accept, their defaults and sizes.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ini_fixture.h"
#include "pyxcfl/numtext.h"
#include "support/temp_dir.h"

namespace pyxcfl_ini_test {
namespace {

class TypedRead : public IniTest {
 protected:
  // Reads key of section "s" from a file whose only line in it is "k=<text>".
  template <typename T>
  s32 ReadAs(u32 typeCode, const std::string& text, T* value, u32* size = nullptr) {
    // Make truncates the file, so no key of an earlier case can answer for this one.
    std::string path = Make("typed.ini", "[s]\nk=" + text + "\n");
    u32 capacity = sizeof(T);
    u32* sizeOut = size != nullptr ? size : &capacity;
    // A caller's size of 0 stands for the type's own size; the caller then gets the resulting size
    // back through the same variable.
    if (size != nullptr && *size == 0) *size = sizeof(T);
    return ReadINIPathFileValue("s", "k", typeCode, value, sizeOut, nullptr, 0, path.c_str(), TRUE);
  }
};

template <typename T>
struct NumberCase {
  const char* text;
  T value;
};

// Leading white space and a sign are taken, digits are read up to the first other byte, and a text
// without digits gives 0. Magnitudes past 32 bits clamp: 4294967296 gives UINT32_MAX, where
// cutting a 64-bit result to 32 bits would give 0. A minus sign negates modulo 2^32, so
// -4294967295 becomes 1. "0x10" stops at the 'x' and gives 0.
TEST_F(TypedRead, ThirtyTwoBitNumbersScanAsOnI386) {
  const NumberCase<u32> unsignedCases[] = {
      {"42", 42},
      {" \t+7x", 7},
      {"-1", UINT32_MAX},
      {"4294967295", UINT32_MAX},
      {"4294967296", UINT32_MAX},
      {"99999999999999999999", UINT32_MAX},
      {"-4294967295", 1},
      {"0x10", 0},
      {"abc", 0},
      {"", 0},
  };
  for (const auto& c : unsignedCases) {
    SCOPED_TRACE(c.text);
    // A start value that no case expects, so that a 0 in the table must really have been stored.
    u32 value = 12345;
    EXPECT_EQ(ReadAs(INI_TYPE_U32, c.text, &value), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(value, c.value);
  }
  // Signed numbers clamp at both ends: 2147483648 gives INT32_MAX instead of wrapping to
  // INT32_MIN. The vertical tab counts as white space, and "12 34" ends at the blank.
  const NumberCase<s32> signedCases[] = {
      {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"\v 12 34", 12},
      {"-", 0},
  };
  for (const auto& c : signedCases) {
    SCOPED_TRACE(c.text);
    s32 value = 12345;
    EXPECT_EQ(ReadAs(INI_TYPE_S32, c.text, &value), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(TypedRead, SixtyFourBitAndDoubleTexts) {
  u64 u = 1;
  EXPECT_EQ(ReadAs(INI_TYPE_U64, "18446744073709551615", &u), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(u, UINT64_MAX);
  EXPECT_EQ(ReadAs(INI_TYPE_U64, "18446744073709551616", &u), SUPT_STATUS_SUCCESS);
  // For 2^64, one past the largest value, the test asks only that reader and parser agree,
  // whatever the parser gives.
  EXPECT_EQ(u, ASCIIToUnSigned64("18446744073709551616")) << "read as the 64-bit parser reads";
  s64 s = 1;
  EXPECT_EQ(ReadAs(INI_TYPE_S64, "-9223372036854775808", &s), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(s, INT64_MIN);
  d64 d = 0;
  EXPECT_EQ(ReadAs(INI_TYPE_D64, "1.50000000", &d), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(ReadAs(INI_TYPE_D64, "  -2.25e1 tail", &d), SUPT_STATUS_SUCCESS);
  // The exponent is read and the tail ignored. Both expected doubles are exact in binary, so plain
  // equality works.
  EXPECT_EQ(d, -22.5);
}

// Makes a locale with a decimal comma for LC_NUMERIC: one of the system's, else one compiled
// into dir from the system's sources with localedef (found through LOCPATH). Null when there
// is none.
const char* CommaLocale(const std::string& dir) {
  // A successful setlocale stays in force after the return, so the caller must restore LC_NUMERIC.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) return name;
  }
  std::string compile = "localedef -c -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(compile.c_str()) != 0) return nullptr;
  // setlocale looks in LOCPATH, so it is set before the new attempt and removed again if that
  // fails too.
  setenv("LOCPATH", dir.c_str(), 1);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return "de_DE.UTF-8";
  unsetenv("LOCPATH");
  return nullptr;
}

// The writer's "%.8f" always has a '.', whatever the client's locale.
TEST_F(TypedRead, DoublesReadTheSameInACommaLocale) {
  // Copied at once, because a later setlocale call may overwrite the string behind the returned
  // pointer.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  pyxcfl_test::TempDir localeDir;
  const char* comma = CommaLocale(localeDir.path());
  // The skip needs no cleanup: failed setlocale calls leave the locale as it was, and CommaLocale
  // has removed its LOCPATH.
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma (package locales)";
  // Under a decimal comma strtod stops at the '.' and gives 1.0. Without this proof that the
  // locale is in force, the read below could pass without testing anything.
  const bool commaAtWork = std::strtod("1.5", nullptr) == 1.0;
  d64 d = 0;
  s32 status = ReadAs(INI_TYPE_D64, "1.50000000", &d);
  // The locale belongs to the whole process, so it goes back before the checks; status and d
  // already hold what was read under the comma.
  std::setlocale(LC_NUMERIC, saved.c_str());
  unsetenv("LOCPATH");
  EXPECT_TRUE(commaAtWork) << comma << " reads 1.5 as 1.5";
  EXPECT_EQ(status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(d, 1.5) << "in " << comma;
}

// The first word decides, without regard to case; blanks may surround it and further words are
// ignored. "TRUEISH" is one longer word and is refused, and so are numbers.
TEST_F(TypedRead, TruthWords) {
  const struct {
    const char* text;
    s32 status;
    booln value;
  } cases[] = {
      {"TRUE", 0, TRUE},
      {"true", 0, TRUE},
      {" TRUE ", 0, TRUE},
      {"\tfAlSe", 0, FALSE},
      {"False extra", 0, FALSE},
      {"yes", 264, 7},
      {"TRUEISH", 264, 7},
      {"", 264, 7},
      {"1", 264, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // 7 is neither truth value. As no default is given, it must survive each refused text.
    booln value = 7;
    EXPECT_EQ(ReadAs(INI_TYPE_BOOLN, c.text, &value), c.status);
    EXPECT_EQ(value, c.value);
  }
  EXPECT_STREQ(pStrTRUE, "TRUE");
  EXPECT_STREQ(pStrFALSE, "FALSE");
}

TEST_F(TypedRead, SizesAndDefaults) {
  std::string path = Make("typed.ini", "[s]\nn=5\nword=yes\n");
  u32 value = 0;
  u32 size = 8;  // room to spare: a success leaves the size as it was
  EXPECT_EQ(ReadINIFileValue_u32("s", "n", &value, &size, nullptr, 0, path.c_str(), TRUE), 0);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(size, 8u);

  const u32 fallback = 99;
  size = 4;
  EXPECT_EQ(ReadINIFileValue_u32("s", "missing", &value, &size, &fallback, 4, path.c_str(), TRUE),
            SUPT_STATUS_KEY_NOT_FOUND);
  // The default is stored, yet the status still says that the key was missing, so a caller can
  // tell a default from a value in the file.
  EXPECT_EQ(value, 99u);
  EXPECT_EQ(size, 4u);
  // A default smaller than the type is no default.
  value = 1;
  size = 4;
  EXPECT_EQ(ReadINIFileValue_u32("s", "missing", &value, &size, &fallback, 3, path.c_str(), TRUE),
            SUPT_STATUS_KEY_NOT_FOUND);
  EXPECT_EQ(value, 1u);
  // Without a usable default the value stays untouched and the size becomes 0.
  EXPECT_EQ(size, 0u);
  // A conversion failure takes the default too.
  const booln yes = TRUE;
  // Starts as FALSE so that the TRUE below can come only from the default; "yes" is no truth word.
  booln truth = FALSE;
  size = 2;
  EXPECT_EQ(ReadINIFileValue_booln("s", "word", &truth, &size, &yes, 2, path.c_str(), TRUE),
            SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(truth, TRUE);

  size = 7;
  s64 wide = 0;
  EXPECT_EQ(ReadINIFileValue_s64("s", "n", &wide, &size, nullptr, 0, path.c_str(), TRUE),
            SUPT_STATUS_BAD_PARAMETER)
      << "a buffer smaller than the type";
  size = 4;
  // Typed readers need a section and a key. A null one is refused here, whereas the text reader
  // takes it as a request for a list.
  EXPECT_EQ(ReadINIFileValue_u32("s", nullptr, &value, &size, nullptr, 0, path.c_str(), TRUE), 2);
  EXPECT_EQ(ReadINIFileValue_u32(nullptr, "n", &value, &size, nullptr, 0, path.c_str(), TRUE), 2);
  EXPECT_EQ(ReadINIFileValue_u32("s", "n", nullptr, &size, nullptr, 0, path.c_str(), TRUE), 2);
  EXPECT_EQ(ReadINIFileValue_u32("s", "n", &value, nullptr, nullptr, 0, path.c_str(), TRUE), 2);
  EXPECT_EQ(ReadINIFileValue_u32("s", "n", &value, &size, nullptr, 0, nullptr, TRUE), 2);
  for (u32 code : {0u, 10u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ReadINIPathFileValue("s", "n", code, &value, &size, nullptr, 0, path.c_str(), TRUE),
              SUPT_STATUS_BAD_PARAMETER);
  }
}

TEST_F(TypedRead, BlocksFromHexLists) {
  std::string path = Make("blocks.ini",
                          "[s]\nblock=0x0A,0xFF,0x00\nodd=0x0A,0xF\nempty=\nbig=0x100\n"
                          "title=0x41,0x00,0xE9,0x00,0x00,0x00\n");
  // Three items become three bytes, and the size returns that count instead of the capacity.
  u8 block[8] = {};
  u32 size = sizeof block;
  EXPECT_EQ(ReadINIFileValue_binary("s", "block", block, &size, nullptr, 0, path.c_str(), TRUE),
            SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(block, "\x0A\xFF\x00", 3), 0);

  size = 2;
  // Two bytes of room for three: the size reports the need, as it does for texts.
  EXPECT_EQ(ReadINIFileValue_binary("s", "block", block, &size, nullptr, 0, path.c_str(), TRUE),
            SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 3u);

  const u8 fallback[4] = {1, 2, 3, 4};
  const struct {
    const char* key;
    s32 status;
  } failures[] = {
      {"odd", SUPT_STATUS_FAILURE},    // not a list of whole items
      {"empty", SUPT_STATUS_FAILURE},  // the empty text is no list either
      {"big", SUPT_STATUS_FAILURE},    // an item past one byte
      {"missing", SUPT_STATUS_KEY_NOT_FOUND},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.key);
    // Cleared for each key, so that the bytes of an earlier default cannot satisfy the comparison.
    std::memset(block, 0, sizeof block);
    size = 3;  // the default is cut to the capacity
    EXPECT_EQ(ReadINIFileValue_binary("s", f.key, block, &size, fallback, 4, path.c_str(), TRUE),
              f.status);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(block, fallback, 3), 0);
    size = 3;
    EXPECT_EQ(ReadINIFileValue_binary("s", f.key, block, &size, nullptr, 0, path.c_str(), TRUE),
              f.status);
    EXPECT_EQ(size, 0u);
  }

  ustring title[4] = {};
  size = sizeof title;
  EXPECT_EQ(ReadINIFileValue_ustring("s", "title", title, &size, nullptr, 0, path.c_str(), TRUE),
            SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 6u);
  // Two list items make one unit, low byte first: 0xE9,0x00 is 0x00E9. The six bytes are two units
  // and the terminator.
  EXPECT_EQ(title[0], 0x41);
  EXPECT_EQ(title[1], 0xE9);
  // A UCS-2 default must state exactly its units and terminator.
  const ustring defaultTitle[] = {'d', 0, 'x'};
  size = sizeof title;
  EXPECT_EQ(
      ReadINIFileValue_ustring("s", "none", title, &size, defaultTitle, 6, path.c_str(), TRUE),
      SUPT_STATUS_BAD_PARAMETER);
  // The text 'd' and its terminator are two units, thus 4 bytes. The 6 tried before counted the
  // 'x' behind the terminator and was refused; a binary default, by contrast, may be cut.
  EXPECT_EQ(
      ReadINIFileValue_ustring("s", "none", title, &size, defaultTitle, 4, path.c_str(), TRUE),
      SUPT_STATUS_KEY_NOT_FOUND);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(title[0], 'd');
  // A capacity of 0 is a bad argument even though the key exists.
  size = 0;
  EXPECT_EQ(ReadINIFileValue_binary("s", "block", block, &size, nullptr, 0, path.c_str(), TRUE),
            SUPT_STATUS_BAD_PARAMETER);
}

}  // namespace
}  // namespace pyxcfl_ini_test
