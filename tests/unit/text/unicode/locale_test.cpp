/*
 * Checks text conversion between 16-bit units and the current locale's encoding, and the lookup
 * between locale names and language ids. The conversion tests run under C.UTF-8 and are repeated
 * for two function names in each direction, with sizes in bytes that include the terminator. A
 * null destination or a size of 0 asks for the need, while a nonzero size that is too small fails
 * and stays unchanged. The fixtures change state of the whole process, the character-type locale
 * and LANG, and put it back after each test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pyxcfl/unicode.h"

namespace {

using Units = std::vector<u16>;

// Runs a test in the C.UTF-8 character-type locale and puts the previous one back.
class InUtf8Locale : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null name only asks for the current locale. The answer is copied because a later setlocale
    // call may overwrite the string it points to.
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "C.UTF-8 locale missing";
  }
  // GoogleTest calls this even when the assertion in SetUp fails, so saved_ has to be filled
  // before the locale is changed.
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

// Takes its argument by value, so shared text such as kGreeting stays without a terminator.
Units WithZero(Units u) {
  u.push_back(0);
  return u;
}

// "Grüße €" as ustring and UTF-8.
const Units kGreeting = {'G', 'r', 0xFC, 0xDF, 'e', ' ', 0x20AC};
// The literal is split before the e because a hex escape takes in all hex digits that follow, and
// \x9Fe would be one oversized value.
const char kGreetingUtf8[] = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC";

using UnitsToLocalFn = SUPT_STATUS (*)(astring*, u32*, const ustring*);
using LocalToUnitsFn = SUPT_STATUS (*)(ustring*, u32*, const astring*);

// The function under test is the parameter, so the checks are written once and run for both names
// inside the UTF-8 locale.
class ToLocal : public InUtf8Locale, public ::testing::WithParamInterface<UnitsToLocalFn> {};
class FromLocal : public InUtf8Locale, public ::testing::WithParamInterface<LocalToUnitsFn> {};

TEST_P(ToLocal, QueryExactAndShort) {
  const UnitsToLocalFn convert = GetParam();
  const Units src = WithZero(kGreeting);
  // sizeof counts the terminator: 11 bytes of text and 1 make 12.
  const u32 need = sizeof kGreetingUtf8;
  u32 size = 0;
  ASSERT_EQ(convert(nullptr, &size, src.data()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, need);
  char dest[32];
  size = 0;  // a destination of size 0 only counts
  ASSERT_EQ(convert(dest, &size, src.data()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, need);
  size = need;
  ASSERT_EQ(convert(dest, &size, src.data()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, need);
  EXPECT_STREQ(dest, kGreetingUtf8);
  // 11 leaves no room for the terminator, 9 ends after the first of the euro sign's three bytes,
  // and 1 holds no more than a single byte. A character that does not fit whole must not spill
  // over the end.
  for (u32 shortSize : {need - 1, need - 3, 1u}) {
    std::memset(dest, 0x5A, sizeof dest);
    size = shortSize;
    EXPECT_EQ(convert(dest, &size, src.data()), SUPT_STATUS_BUFFER_TOO_SMALL) << shortSize;
    EXPECT_EQ(size, shortSize);
    // Only the byte behind the stated size is checked; what lies before it after a failure is left
    // open.
    EXPECT_EQ(dest[shortSize], 0x5A) << "wrote past " << shortSize;
  }
}

TEST_P(ToLocal, EmptySource) {
  const UnitsToLocalFn convert = GetParam();
  const ustring empty[] = {0};
  char dest[4] = "xyz";
  u32 size = sizeof dest;
  ASSERT_EQ(convert(dest, &size, empty), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(dest[0], 0);
  dest[0] = 'x';
  size = 0;
  ASSERT_EQ(convert(dest, &size, empty), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(dest[0], 'x') << "a size of 0 offers no room";
  // With empty text a destination without a size is accepted and receives the terminator. The same
  // call with text in the source is refused, as the Failures test shows.
  ASSERT_EQ(convert(dest, nullptr, empty), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(dest[0], 0);
}

TEST_P(ToLocal, Failures) {
  const UnitsToLocalFn convert = GetParam();
  char dest[16];
  u32 size = sizeof dest;
  const Units src = WithZero({'a'});
  EXPECT_EQ(convert(dest, &size, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(convert(dest, nullptr, src.data()), SUPT_STATUS_INVALID_ARGUMENT);
  // Units are not combined into pairs, and UTF-8 has no form for a surrogate.
  for (const Units& bad : {Units{'a', 0xD83D, 0xDE00}, Units{0xDC00}, Units{'a', 0xD800, 'b'}}) {
    const Units text = WithZero(bad);
    size = sizeof dest;
    EXPECT_EQ(convert(dest, &size, text.data()), SUPT_STATUS_FAILURE);
    // The failure shows before the size is written, and the query below meets the same error, so a
    // caller learns of bad text while still asking for the size.
    EXPECT_EQ(size, sizeof dest);
    EXPECT_EQ(convert(nullptr, &size, text.data()), SUPT_STATUS_FAILURE);
    EXPECT_EQ(size, sizeof dest);
  }
}

TEST_P(FromLocal, QueryExactAndShort) {
  const LocalToUnitsFn convert = GetParam();
  // Seven units and a zero unit at two bytes each make 16.
  const u32 need = static_cast<u32>((kGreeting.size() + 1) * 2);
  u32 size = 0;
  ASSERT_EQ(convert(nullptr, &size, kGreetingUtf8), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, need);
  ustring dest[16];
  size = 0;
  ASSERT_EQ(convert(dest, &size, kGreetingUtf8), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, need);
  size = need;
  ASSERT_EQ(convert(dest, &size, kGreetingUtf8), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, need);
  EXPECT_EQ(Units(dest, dest + kGreeting.size() + 1), WithZero(kGreeting));
  // 15 is an odd size that holds only seven whole units, so the eighth must stay untouched, just
  // as with 14. A size of 1 holds no unit at all, which the rounded-down index checks at dest[0].
  for (u32 shortSize : {need - 1, need - 2, 2u, 1u}) {
    std::fill(std::begin(dest), std::end(dest), 0x5A5A);
    size = shortSize;
    EXPECT_EQ(convert(dest, &size, kGreetingUtf8), SUPT_STATUS_BUFFER_TOO_SMALL) << shortSize;
    EXPECT_EQ(size, shortSize);
    EXPECT_EQ(dest[shortSize / 2], 0x5A5A) << "wrote past " << shortSize;
  }
}

// Longer than the converter's rounds, so the state carries across them.
TEST_P(FromLocal, LongText) {
  const LocalToUnitsFn convert = GetParam();
  std::string text;
  Units expected;
  // Alternates one-byte and three-byte characters, giving 1400 bytes of source for 700 units. Byte
  // and unit counts therefore drift apart as the conversion goes on.
  for (int i = 0; i < 700; ++i) {
    text += i % 2 ? "\xE4\xB8\xAD" : "a";
    expected.push_back(i % 2 ? 0x4E2D : 'a');
  }
  std::vector<ustring> dest(expected.size() + 1);
  u32 size = static_cast<u32>(dest.size() * 2);
  ASSERT_EQ(convert(dest.data(), &size, text.c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, dest.size() * 2);
  EXPECT_EQ(Units(dest.begin(), dest.end()), WithZero(expected));
  // Room for all 700 units but not for the terminator, which still has to count as too small.
  size = static_cast<u32>(dest.size() * 2 - 2);
  EXPECT_EQ(convert(dest.data(), &size, text.c_str()), SUPT_STATUS_BUFFER_TOO_SMALL);
}

TEST_P(FromLocal, EmptySource) {
  const LocalToUnitsFn convert = GetParam();
  ustring dest[2] = {0x5A5A, 0x5A5A};
  u32 size = sizeof dest;
  ASSERT_EQ(convert(dest, &size, ""), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(dest[0], 0);
  dest[0] = 0x5A5A;
  // One byte is not a size query, yet it cannot hold the two-byte terminator, so even empty text
  // does not fit.
  size = 1;
  EXPECT_EQ(convert(dest, &size, ""), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(dest[0], 0x5A5A);
  size = 0;
  ASSERT_EQ(convert(dest, &size, ""), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(dest[0], 0x5A5A);
}

TEST_P(FromLocal, Failures) {
  const LocalToUnitsFn convert = GetParam();
  ustring dest[16];
  u32 size = sizeof dest;
  EXPECT_EQ(convert(dest, &size, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  // There is no unbounded mode for text: a destination without a size is refused.
  EXPECT_EQ(convert(dest, nullptr, "a"), SUPT_STATUS_INVALID_ARGUMENT);
  // Malformed sequences, and a character one unit cannot hold (its low bits would be U+F600).
  for (const char* bad : {"a\xC3(", "\xFF", "a\xE2\x82", "\xF0\x9F\x98\x80"}) {
    size = sizeof dest;
    EXPECT_EQ(convert(dest, &size, bad), SUPT_STATUS_FAILURE) << bad;
    EXPECT_EQ(size, sizeof dest);
    EXPECT_EQ(convert(nullptr, &size, bad), SUPT_STATUS_FAILURE) << bad;
    EXPECT_EQ(size, sizeof dest);
  }
}

// The suffix comes from the position in the value list, so the order here and the names below must
// be changed together.
INSTANTIATE_TEST_SUITE_P(BothNames, ToLocal, ::testing::Values(&UnicodeToASCII, &UnicodeToLocal),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "UnicodeToASCII" : "UnicodeToLocal");
                         });
INSTANTIATE_TEST_SUITE_P(BothNames, FromLocal, ::testing::Values(&ASCIIToUnicode, &LocalToUnicode),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "ASCIIToUnicode" : "LocalToUnicode");
                         });

// ---- Language table ----

struct Language {
  const char* name;
  u32 id;
};

// Names and ids are both unique, which is what makes the lookup reversible.
constexpr Language kTable[] = {{"en_US", 0x409}, {"en_GB", 0x809}, {"de", 0x407},
                               {"es", 0x40A},    {"fr", 0x40C},    {"ja", 0x411},
                               {"ko", 0x812},    {"pt_BR", 0x416}, {"zh", 0x804},
                               {"zh_TW", 0x404}};

TEST(LanguageTable, BothWays) {
  for (const Language& row : kTable) {
    // Starts at a value that is neither result, so a status that was not written is noticed.
    s32 status = 99;
    EXPECT_EQ(GetLangIDFromLocaleName(row.name, &status), row.id) << row.name;
    EXPECT_EQ(status, SUPT_STATUS_SUCCESS);
    EXPECT_STREQ(GetLocaleNameFromLangID(row.id), row.name);
  }
}

TEST(LanguageTable, UnknownNamesAndIds) {
  // Names match only as a whole and with the same case: "k" and "kor" lie on either side of "ko",
  // and "de_DE" does not fall back to "de". The default id 0x409 is also the proper answer for
  // en_US, so the status alone tells an unknown name from a known one.
  for (const char* name : {"de_DE", "en_US.UTF-8", "EN_US", "en", "", "k", "kor"}) {
    s32 status = 99;
    EXPECT_EQ(GetLangIDFromLocaleName(name, &status), 0x409u) << name;
    EXPECT_EQ(status, SUPT_STATUS_FAILURE) << name;
  }
  s32 status = 99;
  EXPECT_EQ(GetLangIDFromLocaleName(nullptr, &status), 0x409u);
  EXPECT_EQ(status, SUPT_STATUS_FAILURE);
  // The status pointer may be null when the caller does not need to know.
  EXPECT_EQ(GetLangIDFromLocaleName("fr", nullptr), 0x40Cu);
  // Ids are compared in full: 0x10409 has 0x409 in its low 16 bits, and 0x412 shares its low byte
  // with the 0x812 of ko, but neither is in the table.
  for (u32 id : {0x412u, 0u, 0x400u, 0x10409u, 0xFFFFFFFFu}) {
    EXPECT_STREQ(GetLocaleNameFromLangID(id), "en_US") << id;
  }
}

class LangVariable : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* lang = std::getenv("LANG");
    // Kept apart from the text because an unset variable and an empty one have to be restored
    // differently.
    hadLang_ = lang != nullptr;
    // The text is copied, since a later setenv may invalidate the pointer that getenv returned.
    if (hadLang_) savedLang_ = lang;
  }
  void TearDown() override {
    if (hadLang_) {
      setenv("LANG", savedLang_.c_str(), 1);
    } else {
      unsetenv("LANG");
    }
  }

 private:
  bool hadLang_ = false;
  std::string savedLang_;
};

// LANG changes between the rounds and the answers must follow, so the functions may not remember
// an earlier result. A value with an encoding suffix, such as de_DE.UTF-8, is not in the table and
// ends in the default like an unset variable.
TEST_F(LangVariable, DecidesTheLocalLanguage) {
  struct Case {
    const char* lang;  // null: unset
    u32 id;
    const char* name;
  };
  for (const Case& c : {Case{nullptr, 0x409, "en_US"}, Case{"ja", 0x411, "ja"},
                        Case{"zh_TW", 0x404, "zh_TW"}, Case{"de_DE.UTF-8", 0x409, "en_US"},
                        Case{"", 0x409, "en_US"}}) {
    if (c.lang == nullptr) {
      unsetenv("LANG");
    } else {
      setenv("LANG", c.lang, 1);
    }
    EXPECT_EQ(GetLocalLanguageID(), c.id) << (c.lang ? c.lang : "(unset)");
    astring* name = GetOSLocaleName();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.name);
    EXPECT_NE(name, GetLocaleNameFromLangID(c.id)) << "a heap copy, not the table's text";
    // The caller owns the returned name, unlike the text from GetLocaleNameFromLangID, which must
    // not be freed.
    std::free(name);
  }
}

}  // namespace
