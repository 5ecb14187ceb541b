/*
 * Checks the fixed texts, hint links and size record of logfiles.h against literal values,
 * including their sizes in memory. The texts are walked through a table that pairs each UTF-8
 * array with its UCS-2 form. The links and the record layout are checked on their own, and the
 * tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pyxcfl/logfiles.h"

namespace {

// The sizes are stored beside the pointers because sizeof on a pointer member would no longer give
// the size of the array.
struct TextPair {
  const astring* utf8;
  std::size_t utf8Bytes;
  const ustring* ucs2;
  std::size_t ucs2Bytes;
  const char* text;
};

// Callers copy the arrays whole by their size, so each symbol holds its text and terminator
// and nothing more, and the UCS-2 array holds the same characters unit by unit.
TEST(LogTexts, ArraysOfExactlyTheirTextInBothForms) {
  const TextPair pairs[] = {
      {UTF8defaultSource_en_US, sizeof UTF8defaultSource_en_US, defaultSource_en_US,
       sizeof defaultSource_en_US, "VELK"},
      {UTF8defaultUserInfo_en_US, sizeof UTF8defaultUserInfo_en_US, defaultUserInfo_en_US,
       sizeof defaultUserInfo_en_US, "Local System"},
      {utf8LogCleared_en_US, sizeof utf8LogCleared_en_US, uniLogCleared_en_US,
       sizeof uniLogCleared_en_US, "Log was cleared"},
      {utf8LogBackupCreated_en_US, sizeof utf8LogBackupCreated_en_US, uniLogBackupCreated_en_US,
       sizeof uniLogBackupCreated_en_US, "Log backup created"},
  };
  for (const TextPair& pair : pairs) {
    SCOPED_TRACE(pair.text);
    const std::size_t length = std::strlen(pair.text);
    EXPECT_STREQ(pair.utf8, pair.text);
    EXPECT_EQ(pair.utf8Bytes, length + 1);
    // Stops the test on a wrong size, as the loop below could otherwise read past the array.
    ASSERT_EQ(pair.ucs2Bytes, 2 * (length + 1));
    std::string narrowed;
    for (std::size_t i = 0; i < length; ++i) {
      // Below 0x80 the cast to char loses nothing.
      EXPECT_LT(pair.ucs2[i], 0x80u) << i;
      narrowed += static_cast<char>(pair.ucs2[i]);
    }
    EXPECT_EQ(narrowed, pair.text);
    EXPECT_EQ(pair.ucs2[length], 0u);
  }
}

TEST(LogTexts, HintLinksDifferOnlyInTheirTopic) {
  const std::string common =
      "help/wuf/en/msgguide/wwhelp/wwhimpl/common/html/wwhelp.htm?context=Messages_Guide&topic=000";
  // 92 characters and the terminator.
  EXPECT_EQ(sizeof logClearHintURL, 93u);
  EXPECT_EQ(sizeof logBackupHintURL, 93u);
  EXPECT_EQ(std::string(logClearHintURL), common + "0");
  EXPECT_EQ(std::string(logBackupHintURL), common + "1");
}

TEST(LogTexts, SizeRecordLayout) {
  EXPECT_EQ(offsetof(EvtLogMaxSizeNode, logFileName), 0u);
  EXPECT_EQ(sizeof(EvtLogMaxSizeNode{}.logFileName), 256u);
  EXPECT_EQ(offsetof(EvtLogMaxSizeNode, maxSize), 256u);
  // 256 + 4, so no padding follows maxSize.
  EXPECT_EQ(sizeof(EvtLogMaxSizeNode), 260u);
}

}  // namespace
