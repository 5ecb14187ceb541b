// The event logs' exported texts: arrays of exactly their units, which callers copy whole by
// their size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pyxcfl/smlog.h"
#include "pyxcfl/xmllog.h"
#include "support/event_logs.h"

namespace {

// An exported array with its size in bytes, which has to be stored because units is only a
// pointer.
struct Label {
  const ustring* units;
  std::size_t bytes;
  const char* text;
};

// This has to be a macro: as a function argument the array would decay to a pointer, and sizeof
// would give the pointer's size.
#define PYX_LABEL(symbol, text) \
  { symbol, sizeof symbol, text }

TEST(EventLogTexts, LabelsAreTheirTextAndATerminator) {
  const Label labels[] = {
      PYX_LABEL(uniEventID_en_US, "EventID:"),
      PYX_LABEL(uniSource_en_US, "Source:"),
      PYX_LABEL(uniCategory_en_US, "Category:"),
      PYX_LABEL(uniTypeSuccess_en_US, "Type: None"),
      PYX_LABEL(uniTypeError_en_US, "Type: Error"),
      PYX_LABEL(uniTypeWarning_en_US, "Type: Warning"),
      PYX_LABEL(uniTypeInformation_en_US, "Type: Information"),
      PYX_LABEL(uniTypeAuditSucc_en_US, "Type: Audit Success"),
      PYX_LABEL(uniTypeAuditFail_en_US, "Type: Audit Failure"),
      PYX_LABEL(uniDateTime_en_US, "Date and Time:"),
      PYX_LABEL(uniComputer_en_US, "Computer:"),
      PYX_LABEL(uniDesc_en_US, "Description:"),
      PYX_LABEL(uniData_en_US, "Data: Bytes in Hex"),
      PYX_LABEL(uniCR, "\r"),
      PYX_LABEL(uniLF, "\n"),
      PYX_LABEL(uniWhiteSpace, " "),
      PYX_LABEL(uniTab, "\t"),
  };
  for (const Label& label : labels) {
    SCOPED_TRACE(label.text);
    const std::size_t length = std::strlen(label.text);
    // Each unit takes two bytes and the terminator counts: "EventID:" has 8 characters, so 2 * (8
    // + 1) = 18 bytes. A mismatch ends the test here, before the reads below could run past a
    // shorter array.
    ASSERT_EQ(label.bytes, 2 * (length + 1));
    // The length is passed explicitly because the UTF-16 units of ASCII text contain zero bytes,
    // which would end a C string early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(label.units), 2 * length),
              pyxcfl_test::Utf16(label.text));
    EXPECT_EQ(label.units[length], 0u);
  }
}

TEST(EventLogTexts, TextLogHeaderIsTheWhole256ByteBlock) {
  ASSERT_EQ(sizeof uniTXTFileHdr, 256u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(uniTXTFileHdr), sizeof uniTXTFileHdr),
            pyxcfl_test::TextLogHeader());
}

TEST(EventLogTexts, XmlDocumentPieces) {
  // sizeof includes the terminator, so the 38 characters of the declaration give 39. Comparing the
  // text alone would miss extra bytes behind the terminator.
  EXPECT_EQ(sizeof xmlLogFileHdr, 39u);
  EXPECT_STREQ(xmlLogFileHdr, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(sizeof xmlLogBeginTag, 11u);
  EXPECT_STREQ(xmlLogBeginTag, "<EventLog>");
  EXPECT_EQ(sizeof xmlLogEndTag, 12u);
  EXPECT_STREQ(xmlLogEndTag, "</EventLog>");
}

}  // namespace
