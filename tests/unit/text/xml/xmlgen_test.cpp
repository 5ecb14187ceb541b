// The XML builder: handles, tags, attributes, typed values, escaping, and documents read back
// by a real XML parser.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pyxcfl/unicode.h"
#include "pyxcfl/xmlgen.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// The exact bytes a document starts with when its header is wanted. They count 38 without the
// terminator, the figure several size checks below rest on, and no line break follows them.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

struct DocDeleter {
  // FALSE makes the library release the text together with the handle. A text that must outlive
  // its handle therefore cannot come from a Doc, and the tests that keep one use a raw XGBuf.
  void operator()(SSUTF8Str* doc) const { XGBufFree(doc, FALSE); }
};
using Doc = std::unique_ptr<SSUTF8Str, DocDeleter>;

Doc NewDoc(u32 size = 64, booln header = FALSE) {
  // The handle goes straight into its owner, so a test that stops early at a failed assertion
  // still frees it. A failed allocation is only recorded here, because the fatal gtest assertions
  // cannot be used in a function that returns a value.
  Doc doc(XGBufAlloc(size, header));
  EXPECT_NE(doc, nullptr);
  return doc;
}

std::string TextOf(const XGBuf doc) {
  // A handle may have no text at all, as after a reallocation to size 0. That reads as empty here,
  // so a test that cares about the difference checks pStr itself.
  if (doc->pStr == nullptr) return "";
  // The length comes from strLen and not from the terminator, so a strLen that disagrees with the
  // bytes shows up as a wrong text.
  return std::string(reinterpret_cast<const char*>(doc->pStr), doc->strLen);
}

XGValueFormat Format(u16 flags, u8 escapes) {
  // The braces zero every field not set below, so no stray value can reach the library.
  XGValueFormat format{};
  format.typeFlags = flags;
  format.escapeCount = escapes;
  return format;
}

// The text one value appends to an empty document, and its status.
struct Rendered {
  s32 status;
  std::string text;
};

Rendered Render(const void* value, u32 valueSize, u8 type, const XGValueFormat* format) {
  Doc doc = NewDoc();
  const s32 status = XGBufCatNodeValue(doc.get(), value, valueSize, type, format);
  // The text is copied out while the document still lives. It is returned on failure as well, so a
  // test can see whether a refused value left bytes behind.
  return {status, TextOf(doc.get())};
}

std::string Escaped(const std::string& text, u32 count) {
  // An arbitrary start value that no text here is long enough to match, so the length check below
  // fails if the function never writes len.
  u32 len = 12345;
  astring* out = XGEscapeXMLUTF8Str(text.c_str(), &len, count);
  // Successful escaping leaves no raw angle bracket, so this marker cannot be mistaken for a real
  // result.
  if (out == nullptr) return "<null>";
  // The copy stops at the terminator. Comparing its size with len then checks that the reported
  // length and the terminator agree.
  std::string result(out);
  EXPECT_EQ(len, result.size());
  // The escaped text is a separate allocation owned by the caller, released by the same function
  // as a text kept from a freed handle.
  XGBufFreeContent(out);
  return result;
}

// ---- Handles -------------------------------------------------------------------------------

TEST(XmlBufferHandle, AllocHasAtLeast64BytesAndTheDeclarationOnlyForTrue) {
  Doc small = NewDoc(10, FALSE);
  EXPECT_EQ(small->allocSize, 64u);
  EXPECT_EQ(TextOf(small.get()), "");

  Doc large = NewDoc(1000, FALSE);
  EXPECT_EQ(large->allocSize, 1000u);

  Doc withHeader = NewDoc(10, TRUE);
  EXPECT_EQ(TextOf(withHeader.get()), kDeclaration);
  EXPECT_EQ(withHeader->strLen, 38u);

  // Only the value 1 asks for the declaration. Another non-zero value such as 2 counts as FALSE,
  // so callers must pass TRUE itself.
  Doc two = NewDoc(10, 2);
  EXPECT_EQ(TextOf(two.get()), "");
}

TEST(XmlBufferHandle, ReAllocContentGivesAFreshTextOfExactlyTheSize) {
  // The document starts with the declaration and a closing tag, so the empty text expected after
  // the reallocation proves that old content is dropped and not carried over.
  Doc doc = NewDoc(64, TRUE);
  ASSERT_EQ(XGBufCatEndNode(doc.get(), "old"), SUPT_STATUS_SUCCESS);

  astring* text = XGBufReAllocContent(doc.get(), 10, FALSE);
  ASSERT_NE(text, nullptr);
  // The returned pointer is the document's own text, not a copy. The handle still owns it, and the
  // next reallocation replaces it.
  EXPECT_EQ(reinterpret_cast<u8*>(text), doc->pStr);
  EXPECT_EQ(doc->allocSize, 10u);  // no minimum here
  EXPECT_EQ(TextOf(doc.get()), "");

  // A size too small for the declaration grows by the append rule.
  text = XGBufReAllocContent(doc.get(), 10, TRUE);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(reinterpret_cast<u8*>(text), doc->pStr);
  EXPECT_STREQ(text, kDeclaration);
  // The declaration needs 38 bytes and a terminator, so 39. Doubling the 10 bytes gives only 20,
  // so the exact need is taken instead.
  EXPECT_EQ(doc->allocSize, 39u);

  EXPECT_EQ(XGBufReAllocContent(nullptr, 10, TRUE), nullptr);
}

TEST(XmlBufferHandle, WithoutTextAppendsDoNothingUntilTheNextReAlloc) {
  Doc doc = NewDoc(64, TRUE);
  // Size 0 releases the text and leaves the handle without one. The request for a declaration is
  // ignored in that case, since there is nothing to write it to.
  EXPECT_EQ(XGBufReAllocContent(doc.get(), 0, TRUE), nullptr);
  EXPECT_EQ(doc->pStr, nullptr);

  const u32 seven = 7;
  // These appends report success although nothing is stored, so a success status alone does not
  // prove that the text went in. The escaped value is included because it takes a path of its own.
  EXPECT_EQ(XGBufCatBeginNode(doc.get(), "A", nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(XGBufCatNode(doc.get(), "B", nullptr, &seven, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_SUCCESS);
  const XGValueFormat once = Format(0, 1);
  EXPECT_EQ(XGBufCatNodeValue(doc.get(), "a<b", 0, XLT_TYPE_ASTRING, &once), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(XGBufCatAttribute(doc.get(), "a", &seven, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_SUCCESS);
  EXPECT_EQ(doc->pStr, nullptr);
  EXPECT_EQ(doc->strLen, 0u);

  // The handle stays usable: giving it a text again is enough for appends to work as before.
  ASSERT_NE(XGBufReAllocContent(doc.get(), 64, FALSE), nullptr);
  EXPECT_EQ(XGBufCatEmptyNode(doc.get(), "A", nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(TextOf(doc.get()), "<A />");
}

TEST(XmlBufferHandle, FreeKeepsTheTextOnlyForTrue) {
  // A raw handle is used because XGBufFree ends its life inside the test, and a Doc would free it
  // a second time.
  XGBuf doc = XGBufAlloc(64, TRUE);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(XGBufCatEmptyNode(doc, "Root", nullptr), SUPT_STATUS_SUCCESS);
  // TRUE frees the handle and passes its text to the caller, who then owns it. The handle must not
  // be touched after this line.
  astring* kept = XGBufFree(doc, TRUE);
  ASSERT_NE(kept, nullptr);
  // The text outlives its handle until it is released on its own.
  EXPECT_EQ(std::string(kept), std::string(kDeclaration) + "<Root />");
  XGBufFreeContent(kept);

  // The value 2 is not TRUE here either, so the text is freed and null comes back, just as for
  // FALSE.
  for (booln keep : {booln{FALSE}, booln{2}}) {
    XGBuf other = XGBufAlloc(64, TRUE);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(XGBufFree(other, keep), nullptr);  // freed with its text (ASan checks)
  }

  XGBuf empty = XGBufAlloc(64, FALSE);
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(XGBufReAllocContent(empty, 0, FALSE), nullptr);
  // Keeping the text of a handle that has none gives null, so null after a TRUE free is not by
  // itself an error.
  EXPECT_EQ(XGBufFree(empty, TRUE), nullptr);

  EXPECT_EQ(XGBufFree(nullptr, TRUE), nullptr);
  XGBufFreeContent(nullptr);
}

// ---- Tags ----------------------------------------------------------------------------------

TEST(XmlTags, LogEntryDocumentHasNoWhitespaceAnywhere) {
  // The 10 bytes asked for are raised to 64, which is still less than the finished document of 69
  // characters, so this also crosses one growth step.
  Doc doc = NewDoc(10, TRUE);
  const u32 id = 7;
  EXPECT_EQ(XGBufCatBeginNode(doc.get(), "LogEntry", nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(XGBufCatNode(doc.get(), "ID", nullptr, &id, sizeof id, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_SUCCESS);
  EXPECT_EQ(XGBufCatEndNode(doc.get(), "LogEntry"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(TextOf(doc.get()), std::string(kDeclaration) + "<LogEntry><ID>7</ID></LogEntry>");
}

TEST(XmlTags, AttributeListMakesOneTag) {
  // An attribute list is an ordinary document without a declaration, filled by XGBufCatAttribute
  // and then handed to a tag.
  Doc attrs = NewDoc();
  const u32 one = 1;
  EXPECT_EQ(XGBufCatAttribute(attrs.get(), "a", &one, sizeof one, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_SUCCESS);
  EXPECT_EQ(XGBufCatAttribute(attrs.get(), "b", "x", 0, XLT_TYPE_ASTRING, nullptr),
            SUPT_STATUS_SUCCESS);
  // The separating space goes before the second attribute and not after the first, so the list has
  // no space at either end. The tag adds the one between its name and the list.
  EXPECT_EQ(TextOf(attrs.get()), "a=\"1\" b=\"x\"");

  Doc doc = NewDoc();
  EXPECT_EQ(XGBufCatEmptyNode(doc.get(), "E", attrs.get()), SUPT_STATUS_SUCCESS);
  // The same list serves a second tag, which shows that using a list neither empties nor changes
  // it.
  EXPECT_EQ(XGBufCatBeginNode(doc.get(), "S", attrs.get()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(TextOf(doc.get()), "<E a=\"1\" b=\"x\" /><S a=\"1\" b=\"x\">");
}

TEST(XmlTags, EmptyOrMissingListAddsNoSpace) {
  // A list that exists but holds no text must act like a null one. Otherwise the tag would come
  // out with a stray space after its name.
  Doc empty = NewDoc();
  Doc doc = NewDoc();
  EXPECT_EQ(XGBufCatBeginNode(doc.get(), "A", empty.get()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(XGBufCatEmptyNode(doc.get(), "B", nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(XGBufCatEndNode(doc.get(), "A"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(TextOf(doc.get()), "<A><B /></A>");
}

// A tag is appended piece by piece, and each piece grows the text by the append rule: a long
// name that only just fits leaves no room for the ">" after it, which grows the text again.
TEST(XmlTags, TagsGrowPieceByPiece) {
  Doc doc = NewDoc(64);
  const std::string filler(62, 'f');
  // 62 characters and the terminator fill 63 of the 64 bytes, so the next append that adds two or
  // more characters has to grow the text.
  XGBufCatNodeValue(doc.get(), filler.c_str(), 0, XLT_TYPE_ASTRING, nullptr);
  const std::string name(100, 'n');
  ASSERT_EQ(XGBufCatBeginNode(doc.get(), name.c_str(), nullptr), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(TextOf(doc.get()), filler + "<" + name + ">");
  // The opening bracket and name are one piece: 62 + 101 + 1 = 164 bytes, more than twice 64, so
  // the exact need is taken. The closing bracket then needs 165 and doubling gives 328.
  EXPECT_EQ(doc->allocSize, 328u);  // 64, then 164 for "<" and the name, then twice that

  Doc other = NewDoc(64);
  XGBufCatNodeValue(other.get(), filler.c_str(), 0, XLT_TYPE_ASTRING, nullptr);
  ASSERT_EQ(XGBufCatEndNode(other.get(), name.c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(TextOf(other.get()), filler + "</" + name + ">");
  // A closing tag is cut differently: its first two characters are a piece of their own. They need
  // 65 bytes, giving 128. The name then needs 165, giving 256, and the last character needs only
  // 166.
  EXPECT_EQ(other->allocSize, 256u);  // "</" doubles 64, the name doubles 128, ">" fits
}

TEST(XmlTags, MissingHandleOrNameAppendsNothing) {
  Doc doc = NewDoc();
  const u32 v = 1;
  EXPECT_EQ(XGBufCatBeginNode(nullptr, "A", nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatBeginNode(doc.get(), nullptr, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatEmptyNode(nullptr, "A", nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatEmptyNode(doc.get(), nullptr, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatEndNode(nullptr, "A"), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatEndNode(doc.get(), nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatNode(nullptr, "A", nullptr, &v, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatNode(doc.get(), nullptr, nullptr, &v, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatAttribute(nullptr, "a", &v, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatAttribute(doc.get(), nullptr, &v, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_INVALID_ARGUMENT);
  // An attribute needs its value; an element does not.
  EXPECT_EQ(XGBufCatAttribute(doc.get(), "a", nullptr, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(XGBufCatNodeValue(nullptr, &v, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_INVALID_ARGUMENT);
  // One check at the end covers the whole list, because any refused call that wrote even a bracket
  // first would have left it here.
  EXPECT_EQ(TextOf(doc.get()), "");
}

TEST(XmlTags, NodeWithoutValueIsAnEmptyElement) {
  Doc doc = NewDoc();
  // The value function reports a missing value as not found. XGBufCatNode turns the same case into
  // success and still closes the element, so the two must not be expected to return the same
  // status.
  EXPECT_EQ(XGBufCatNodeValue(doc.get(), nullptr, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(TextOf(doc.get()), "");
  EXPECT_EQ(XGBufCatNode(doc.get(), "Empty", nullptr, nullptr, 0, XLT_TYPE_U32, nullptr),
            SUPT_STATUS_SUCCESS);
  // A pointer code whose stored pointer is null has no value either.
  const astring* none = nullptr;
  // For a pointer code the value is the address of a pointer. Here that address is valid and the
  // pointer stored there is null, which counts as having no value.
  EXPECT_EQ(XGBufCatNode(doc.get(), "P", nullptr, &none, 0, XLT_TYPE_ASTRING_PTR, nullptr),
            SUPT_STATUS_SUCCESS);
  EXPECT_EQ(TextOf(doc.get()), "<Empty></Empty><P></P>");
}

// When the value fails, XGBufCatNode returns that status at once and never writes the closing tag.
// The opening tag is not taken back, so the caller is left with a document that is no longer well
// formed.
TEST(XmlTags, FailedValueLeavesTheElementOpen) {
  const u32 v = 1;
  const u8 zero = 0;
  struct Case {
    const char* what;
    const void* value;
    u32 valueSize;
    u8 type;
    s32 status;
  } cases[] = {
      {"unknown code", &v, 4, XLT_TYPE_IPV4ADDR, SUPT_STATUS_FAILURE},
      {"code refused by the translation", &v, 4, 33, SUPT_STATUS_BAD_PARAMETER},
      {"empty block", &zero, 0, XLT_TYPE_BINARY, SUPT_STATUS_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Doc doc = NewDoc();
    EXPECT_EQ(XGBufCatNode(doc.get(), "A", nullptr, c.value, c.valueSize, c.type, nullptr),
              c.status);
    EXPECT_EQ(TextOf(doc.get()), "<A>");
  }
}

// Unlike an element, an attribute is completed even when its value fails. The status still reports
// the failure, while the list stays usable and the next attribute is separated as usual.
TEST(XmlTags, AttributeClosesItsQuoteAfterAFailedValue) {
  Doc attrs = NewDoc();
  const u32 v = 1;
  EXPECT_EQ(XGBufCatAttribute(attrs.get(), "a", &v, 4, XLT_TYPE_HEXBLOCK, nullptr),
            SUPT_STATUS_FAILURE);
  EXPECT_EQ(XGBufCatAttribute(attrs.get(), "b", &v, 4, 40, nullptr), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(TextOf(attrs.get()), "a=\"\" b=\"\"");
}

// ---- Values --------------------------------------------------------------------------------

TEST(XmlValues, NumbersAndFlagsThroughTheTranslation) {
  const booln yes = 1, two = 2;
  const int8_t minusOne = -1;
  const int16_t s16Min = -32768;
  const s32 s32Min = INT32_MIN;
  const s64 s64Min = INT64_MIN;
  const u8 five = 5;
  const u16 u16Max = 65535;
  const u32 u32Max = UINT32_MAX, ff = 255, zero32 = 0;
  const u64 u64Max = UINT64_MAX;
  const d64 half = 1.5;
  const XGValueFormat hex = Format(XLT_FORMAT_HEX, 0), octal = Format(XLT_FORMAT_OCTAL, 0);
  const XGValueFormat binary = Format(XLT_FORMAT_BINARY, 0);
  // A number is not text: escaping does not apply to it.
  const XGValueFormat escapedHex = Format(XLT_FORMAT_HEX, 3);
  struct Case {
    const char* what;
    const void* value;
    u8 type;
    const XGValueFormat* format;
    std::string text;
  } cases[] = {
      {"true", &yes, XLT_TYPE_BOOLN, nullptr, "true"},
      {"only 1 is true", &two, XLT_TYPE_BOOLN, nullptr, "false"},
      {"s8", &minusOne, XLT_TYPE_S8, nullptr, "-1"},
      {"s8 in hex", &minusOne, XLT_TYPE_S8, &hex, "0xffffffff"},
      {"s16", &s16Min, XLT_TYPE_S16, nullptr, "-32768"},
      {"s32", &s32Min, XLT_TYPE_S32, nullptr, "-2147483648"},
      {"s64", &s64Min, XLT_TYPE_S64, nullptr, "-9223372036854775808"},
      {"u8", &five, XLT_TYPE_U8, nullptr, "5"},
      {"u16", &u16Max, XLT_TYPE_U16, nullptr, "65535"},
      {"u32", &u32Max, XLT_TYPE_U32, nullptr, "4294967295"},
      {"u32 in hex", &ff, XLT_TYPE_U32, &hex, "0xff"},
      {"u32 in octal", &ff, XLT_TYPE_U32, &octal, "377"},
      {"u64", &u64Max, XLT_TYPE_U64, nullptr, "18446744073709551615"},
      {"d64", &half, XLT_TYPE_D64, nullptr, "1.500"},
      {"hex is not escaped", &ff, XLT_TYPE_U32, &escapedHex, "0xff"},
      // The binary form needs 33 bytes, more than these codes start with: a second rendering.
      {"u8 binary digits", &five, XLT_TYPE_U8, &binary, "101"},
      {"s8 binary digits", &minusOne, XLT_TYPE_S8, &binary, std::string(32, '1')},
      {"u32 max binary digits", &u32Max, XLT_TYPE_U32, &binary, std::string(32, '1')},
      {"zero in binary is empty", &zero32, XLT_TYPE_U32, &binary, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size is 0 for every row, since a number's width comes from its type code and not from
    // valueSize.
    const Rendered r = Render(c.value, 0, c.type, c.format);
    EXPECT_EQ(r.status, SUPT_STATUS_SUCCESS);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST(XmlValues, LanguageAndTime) {
  const u32 german = 0x407;
  // The expected name comes from the same lookup the library offers, so the test checks the
  // routing of the code and not the wording of the locale name.
  EXPECT_EQ(Render(&german, 0, XLT_TYPE_LANGID, nullptr).text,
            GetLocaleNameFromLangID(german));
  // 400 days after the epoch. Only the length is checked, since the text itself depends on the
  // local time zone.
  const s32 when = 86400 * 400;
  const Rendered time = Render(&when, 0, XLT_TYPE_TIME, nullptr);
  EXPECT_EQ(time.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(time.text.size(), 24u) << time.text;  // the ctime text without its line break
}

// For a block the format flag picks a layout: none gives packed digits, hex gives prefixed bytes
// with commas, and binary gives a dump line with an offset. Octal has no block layout and is
// refused.
TEST(XmlValues, ByteBlocksByTheirFlag) {
  const u8 block[] = {0x01, 0xAB};
  const XGValueFormat hex = Format(XLT_FORMAT_HEX, 0), octal = Format(XLT_FORMAT_OCTAL, 0);
  const XGValueFormat dump = Format(XLT_FORMAT_BINARY, 0);
  EXPECT_EQ(Render(block, 2, XLT_TYPE_BINARY, nullptr).text, "01AB");
  EXPECT_EQ(Render(block, 2, XLT_TYPE_BINARY, &hex).text, "0x01,0xAB");
  const Rendered lines = Render(block, 2, XLT_TYPE_BINARY, &dump);
  EXPECT_EQ(lines.status, SUPT_STATUS_SUCCESS);
  // Only the offset and the two data bytes are compared literally. The rest of the line is covered
  // by its total length.
  EXPECT_EQ(lines.text.substr(0, 18), "0x00000000: 01 AB ");
  EXPECT_EQ(lines.text.size(), 81u);
  const Rendered refused = Render(block, 2, XLT_TYPE_BINARY, &octal);
  EXPECT_EQ(refused.status, SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(refused.text, "");
  const Rendered empty = Render(block, 0, XLT_TYPE_BINARY, nullptr);
  EXPECT_EQ(empty.status, SUPT_STATUS_FAILURE);
  EXPECT_EQ(empty.text, "");

  // A block far beyond any starting size.
  std::vector<u8> big(5000, 0x5A);
  const Rendered large = Render(big.data(), 5000, XLT_TYPE_BINARY, nullptr);
  EXPECT_EQ(large.status, SUPT_STATUS_SUCCESS);
  std::string digits;
  for (int i = 0; i < 5000; ++i) digits += "5A";
  EXPECT_EQ(large.text, digits);
}

// A text's valueSize includes room for a terminator, so size 3 yields two characters and size 1
// yields none. Size 0 means the whole text up to its own terminator.
TEST(XmlValues, TextCodesAndTheirLengths) {
  const astring* text = "abcdef";
  const ustring units[] = {'a', 0xE9, '<', 0x20AC, 0};  // a é < €
  const ustring* unitsPointer = units;
  const XGValueFormat plain = Format(0, 0), once = Format(0, 1);
  struct Case {
    const char* what;
    const void* value;
    u32 valueSize;
    u8 type;
    const XGValueFormat* format;
    std::string text;
  } cases[] = {
      {"whole text", text, 0, XLT_TYPE_ASTRING, nullptr, "abcdef"},
      {"valueSize counts the terminator", text, 3, XLT_TYPE_ASTRING, nullptr, "ab"},
      {"valueSize 1 is empty", text, 1, XLT_TYPE_ASTRING, nullptr, ""},
      {"pointer code 48", &text, 0, XLT_TYPE_ASTRING_PTR, nullptr, "abcdef"},
      {"pointer code 50", &text, 4, 50, nullptr, "abc"},
      {"escape count 0 is plain", "a<b&c", 0, XLT_TYPE_ASTRING, &plain, "a<b&c"},
      {"cut then escaped", "a<b&c", 4, XLT_TYPE_ASTRING, &once, "a&lt;b"},
      {"ustring", units, 0, XLT_TYPE_USTRING, nullptr, "a\xC3\xA9<\xE2\x82\xAC"},
      {"ustring escaped", units, 0, XLT_TYPE_USTRING, &once, "a\xC3\xA9&lt;\xE2\x82\xAC"},
      {"ustring pointer", &unitsPointer, 0, XLT_TYPE_USTRING_PTR, &once,
       "a\xC3\xA9&lt;\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rendered r = Render(c.value, c.valueSize, c.type, c.format);
    EXPECT_EQ(r.status, SUPT_STATUS_SUCCESS);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST(XmlValues, EscapedOnceTwiceAndSixteenTimes) {
  const char* special = "a<b&c";
  // An ampersand gains one more "amp;" with each pass, so after 16 passes it is followed by 16 of
  // them.
  const std::string amps16 = [] {
    std::string s = "&";
    for (int i = 0; i < 16; ++i) s += "amp;";
    return s;
  }();
  struct Case {
    u8 count;
    std::string text;
  } cases[] = {
      {1, "a&lt;b&amp;c"},
      {2, "a&amp;lt;b&amp;amp;c"},
      {16, "a" + amps16.substr(0, amps16.size() - 4) + "lt;b" + amps16 + "c"},
      {200, "a" + amps16.substr(0, amps16.size() - 4) + "lt;b" + amps16 + "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.count));
    const XGValueFormat format = Format(0, c.count);
    const astring* pointer = special;
    EXPECT_EQ(Render(special, 0, XLT_TYPE_ASTRING, &format).text, c.text);
    EXPECT_EQ(Render(&pointer, 0, XLT_TYPE_ASTRING_PTR, &format).text, c.text);
  }
}

TEST(XmlValues, UnknownCodesAppendNothing) {
  const u32 v = 0x01020304;
  // Two groups of codes are refused with different statuses. Neither writes anything, but a caller
  // that tells the statuses apart depends on which group a code is in.
  for (int code : {15, 16, 17, 32, 36, 41, 47, 51, 255}) {
    SCOPED_TRACE(code);
    const Rendered r = Render(&v, 4, static_cast<u8>(code), nullptr);
    EXPECT_EQ(r.status, SUPT_STATUS_FAILURE);
    EXPECT_EQ(r.text, "");
  }
  for (int code : {33, 34, 35, 37, 38, 39, 40}) {
    SCOPED_TRACE(code);
    const Rendered r = Render(&v, 4, static_cast<u8>(code), nullptr);
    EXPECT_EQ(r.status, SUPT_STATUS_BAD_PARAMETER);
    EXPECT_EQ(r.text, "");
  }
}

TEST(XmlValues, UnconvertibleUstringFails) {
  // 0xD800 is the first half of a surrogate pair and must be followed by a second half. The letter
  // after it makes the string impossible to convert.
  const ustring lone[] = {'a', 0xD800, 'b', 0};
  const ustring* pointer = lone;
  const XGValueFormat once = Format(0, 1);
  // The cast gives both list elements the same type. A bare nullptr beside a pointer would not let
  // the loop deduce one.
  for (const XGValueFormat* format : {static_cast<const XGValueFormat*>(nullptr), &once}) {
    EXPECT_EQ(Render(lone, 0, XLT_TYPE_USTRING, format).status, SUPT_STATUS_FAILURE);
    const Rendered r = Render(&pointer, 0, XLT_TYPE_USTRING_PTR, format);
    EXPECT_EQ(r.status, SUPT_STATUS_FAILURE);
    // Not even the valid letter before the bad unit is written: the conversion fails as a whole.
    EXPECT_EQ(r.text, "");
  }
  const ustring* none = nullptr;
  // A null stored pointer is a missing value and not a failed conversion, so it has its own status
  // even though both leave the text empty.
  EXPECT_EQ(Render(&none, 0, XLT_TYPE_USTRING_PTR, nullptr).status, SUPT_STATUS_NOT_FOUND);
}

// The document's own text as the value: the escaped text must not be read from a buffer
// that growth has moved.
TEST(XmlValues, TextFromTheDocumentItself) {
  Doc doc = NewDoc(64);
  const std::string start = "<&>\"'" + std::string(53, 'z');  // 58 bytes, 78 escaped
  XGBufCatNodeValue(doc.get(), start.c_str(), 0, XLT_TYPE_ASTRING, nullptr);
  const XGValueFormat once = Format(0, 1);
  // The result needs 58 + 78 + 1 = 137 bytes, so the 64-byte text has to grow during this call,
  // while the value pointer still refers to the old one.
  ASSERT_EQ(XGBufCatNodeValue(doc.get(), doc->pStr, 0, XLT_TYPE_ASTRING, &once),
            SUPT_STATUS_SUCCESS);
  EXPECT_EQ(TextOf(doc.get()), start + "&lt;&amp;&gt;&quot;&apos;" + std::string(53, 'z'));
}

// ---- Escaping ------------------------------------------------------------------------------

TEST(XmlEscape, EachSpecialByteAndNothingElse) {
  struct Case {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"\"", "&quot;"},
      {"&", "&amp;"},
      {"'", "&apos;"},
      {"<", "&lt;"},
      {">", "&gt;"},
      {"plain text", "plain text"},
      {"\x01\t\n\x7F", "\x01\t\n\x7F"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a<b&c", "a&lt;b&amp;c"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Escaped(c.text, 1), c.escaped);
  }
}

TEST(XmlEscape, CountAboveSixteenIsSixteenAndZeroIsNull) {
  EXPECT_EQ(Escaped("&", 2), "&amp;amp;");
  EXPECT_EQ(Escaped("a<b&c", 20), Escaped("a<b&c", 16));
  // Fifteen and sixteen passes must differ. Without this check, a limit lower than 16 would also
  // satisfy the line above.
  EXPECT_NE(Escaped("a<b&c", 16), Escaped("a<b&c", 15));
  EXPECT_EQ(Escaped("a<b&c", 0), "<null>");

  u32 len = 5;
  EXPECT_EQ(XGEscapeXMLUTF8Str(nullptr, &len, 1), nullptr);
  EXPECT_EQ(XGEscapeXMLUTF8Str("a", nullptr, 1), nullptr);
  // A refused call leaves the caller's length untouched, so it must not be read as 0 after a null
  // result.
  EXPECT_EQ(len, 5u);
}

// n passes are one pass applied n times, for texts of every special byte in any order.
TEST(XmlEscape, ManyPassesAreRepeatedSinglePasses) {
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 random(1892);
  // The last byte begins a UTF-8 sequence that is often left incomplete here, which checks that
  // escaping works byte by byte and does not validate its input.
  const char alphabet[] = "\"&'<>ab\xC3";
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int len = static_cast<int>(random() % 24);
    // The array size less one keeps the terminator out of the choice. A zero byte inside a text
    // would end it early when it is passed as a C string.
    for (int i = 0; i < len; ++i) text += alphabet[random() % (sizeof alphabet - 1)];
    // The range is 1 to 16. Zero would give null, and anything above 16 would be cut to 16 and no
    // longer match the repeated single passes.
    const u32 passes = 1 + random() % 16;
    std::string repeated = text;
    for (u32 p = 0; p < passes; ++p) repeated = Escaped(repeated, 1);
    ASSERT_EQ(Escaped(text, passes), repeated) << text << " x" << passes;
  }
}

// ---- Documents read back by an XML parser ------------------------------------------------

// Lists a parsed document one line per element, attribute and text, values in hex, so the
// comparison needs no quoting.
constexpr char kListingScript[] = R"(import sys
import xml.etree.ElementTree as ET
def walk(e, path):
    print("E", path, e.tag)
    for k in sorted(e.attrib):
        print("A", path, k, e.attrib[k].encode().hex())
    if e.text:
        print("T", path, e.text.encode().hex())
    for i, c in enumerate(e):
        walk(c, path + "/" + str(i))
    if e.tail:
        print("X", path, e.tail.encode().hex())
try:
    walk(ET.parse(sys.argv[1]).getroot(), "0")
except ET.ParseError as err:
    print("ERROR", err)
)";

std::string Hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The loop variable is unsigned because a signed byte above 0x7F would shift to a negative
  // index. Two lowercase digits per byte match what the Python script prints, for example c3a9 for
  // é.
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool HavePython() { return std::system("command -v python3 > /dev/null 2>&1") == 0; }

// The parser's listing of text.
std::string Parse(const std::string& text) {
  // The directory object stays in scope until the function returns, so both files are there for as
  // long as the interpreter runs.
  pyxcfl_test::TempDir dir;
  const std::string script = dir.Write("listing.py", kListingScript);
  const std::string file = dir.Write("doc.xml", text);
  // Error output is merged into the listing, so a crash of the script appears in the failed
  // comparison instead of looking like an empty document.
  const std::string command = "python3 " + script + " " + file + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  // Reading up to the end of the output comes first. Closing earlier could break off the script
  // while it is still writing.
  pclose(pipe);
  return out;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would carry on.
#define REQUIRE_PYTHON() \
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed: documents are not parsed"

TEST(XmlDocument, ParsesToExactlyWhatWasWritten) {
  REQUIRE_PYTHON();
  const std::string nasty = "Tom & \"Jerry\" <'cat'> caf\xC3\xA9 \xE2\x82\xAC";
  // 0xD83D and 0xDE00 form one surrogate pair. They must come out as a single four-byte character,
  // not as two three-byte ones.
  const ustring wide[] = {'<', 0xE9, '&', 0xD83D, 0xDE00, '>', 0};  // < é & 😀 >
  const u32 id = 4711, flags = 0xBEEF;
  const s32 minus = -12;
  const XGValueFormat once = Format(0, 1), twice = Format(0, 2), hex = Format(XLT_FORMAT_HEX, 0);

  Doc attrs = NewDoc();
  ASSERT_EQ(XGBufCatAttribute(attrs.get(), "id", &id, 4, XLT_TYPE_U32, nullptr), 0);
  ASSERT_EQ(XGBufCatAttribute(attrs.get(), "text", nasty.c_str(), 0, XLT_TYPE_ASTRING, &once),
            0);
  ASSERT_EQ(XGBufCatAttribute(attrs.get(), "wide", wide, 0, XLT_TYPE_USTRING, &once), 0);

  Doc doc = NewDoc(10, TRUE);
  ASSERT_EQ(XGBufCatBeginNode(doc.get(), "LogEntry", attrs.get()), 0);
  ASSERT_EQ(XGBufCatNode(doc.get(), "ID", nullptr, &id, 4, XLT_TYPE_U32, nullptr), 0);
  ASSERT_EQ(XGBufCatNode(doc.get(), "Flags", nullptr, &flags, 4, XLT_TYPE_U32, &hex), 0);
  ASSERT_EQ(XGBufCatNode(doc.get(), "Delta", nullptr, &minus, 4, XLT_TYPE_S32, nullptr), 0);
  ASSERT_EQ(XGBufCatNode(doc.get(), "Text", nullptr, nasty.c_str(), 0, XLT_TYPE_ASTRING, &once),
            0);
  // Two passes turn the bracket into "&amp;lt;". The parser undoes one level, so the listing
  // further down expects the text "&lt;" and not a bracket.
  ASSERT_EQ(XGBufCatNode(doc.get(), "Twice", nullptr, "a<b", 0, XLT_TYPE_ASTRING, &twice), 0);
  ASSERT_EQ(XGBufCatNode(doc.get(), "Wide", nullptr, wide, 0, XLT_TYPE_USTRING, &once), 0);
  ASSERT_EQ(XGBufCatNode(doc.get(), "None", nullptr, nullptr, 0, XLT_TYPE_U32, nullptr), 0);
  ASSERT_EQ(XGBufCatEmptyNode(doc.get(), "Mark", attrs.get()), 0);
  ASSERT_EQ(XGBufCatEndNode(doc.get(), "LogEntry"), 0);

  const std::string wideUtf8 = "<\xC3\xA9&\xF0\x9F\x98\x80>";
  const std::string nastyEscaped =
      "Tom &amp; &quot;Jerry&quot; &lt;&apos;cat&apos;&gt; caf\xC3\xA9 \xE2\x82\xAC";
  const std::string wideEscaped = "&lt;\xC3\xA9&amp;\xF0\x9F\x98\x80&gt;";
  const std::string attrText =
      "id=\"4711\" text=\"" + nastyEscaped + "\" wide=\"" + wideEscaped + "\"";
  // The bytes are compared before parsing. The parser would accept other spellings of the same
  // content, such as different quotes or spacing, which this check rules out.
  EXPECT_EQ(TextOf(doc.get()),
            std::string(kDeclaration) + "<LogEntry " + attrText + "><ID>4711</ID>" +
                "<Flags>0xbeef</Flags><Delta>-12</Delta><Text>" + nastyEscaped + "</Text>" +
                "<Twice>a&amp;lt;b</Twice><Wide>" + wideEscaped + "</Wide>" +
                "<None></None><Mark " + attrText + " /></LogEntry>");

  // P stands in for the element's path, because the root and the last child carry the same
  // attributes. The script sorts names, and id, text, wide are already in that order.
  const std::string attrLines = "A P id " + Hex("4711") + "\nA P text " + Hex(nasty) +
                                "\nA P wide " + Hex(wideUtf8) + "\n";
  auto attrsAt = [&](const std::string& path) {
    std::string lines = attrLines;
    // Each search starts from the beginning and ends when no placeholder is left. The values are
    // hex digits, so they can never contain the placeholder.
    for (std::size_t at; (at = lines.find(" P ")) != std::string::npos;) {
      lines.replace(at, 3, " " + path + " ");
    }
    return lines;
  };
  // Elements are numbered by their position under the root. The element without a value has no
  // text line, since the parser reports no text for it.
  const std::string expected = "E 0 LogEntry\n" + attrsAt("0") +
                               "E 0/0 ID\nT 0/0 " + Hex("4711") + "\n" +
                               "E 0/1 Flags\nT 0/1 " + Hex("0xbeef") + "\n" +
                               "E 0/2 Delta\nT 0/2 " + Hex("-12") + "\n" +
                               "E 0/3 Text\nT 0/3 " + Hex(nasty) + "\n" +
                               "E 0/4 Twice\nT 0/4 " + Hex("a&lt;b") + "\n" +
                               "E 0/5 Wide\nT 0/5 " + Hex(wideUtf8) + "\n" +
                               "E 0/6 None\n" +
                               "E 0/7 Mark\n" + attrsAt("0/7");
  EXPECT_EQ(Parse(TextOf(doc.get())), expected);
}

TEST(XmlDocument, LargeDocumentGrowsAndStaysWellFormed) {
  REQUIRE_PYTHON();
  Doc doc = NewDoc(10, TRUE);
  std::string expectedText = kDeclaration;
  std::string expectedListing = "E 0 Log\n";
  const XGValueFormat once = Format(0, 1);
  ASSERT_EQ(XGBufCatBeginNode(doc.get(), "Log", nullptr), 0);
  expectedText += "<Log>";
  // Plain numbers alternate with escaped texts, so growth is met on both append paths. For i = 1
  // the value "v<1&" is written as "v&lt;1&amp;".
  for (u32 i = 0; i < 3000; ++i) {
    const std::string path = "0/" + std::to_string(i);
    if (i % 2 == 0) {
      ASSERT_EQ(XGBufCatNode(doc.get(), "N", nullptr, &i, 4, XLT_TYPE_U32, nullptr), 0);
      expectedText += "<N>" + std::to_string(i) + "</N>";
      expectedListing += "E " + path + " N\nT " + path + " " + Hex(std::to_string(i)) + "\n";
    } else {
      const std::string value = "v<" + std::to_string(i) + "&";
      ASSERT_EQ(XGBufCatNode(doc.get(), "S", nullptr, value.c_str(), 0, XLT_TYPE_ASTRING, &once),
                0);
      expectedText += "<S>v&lt;" + std::to_string(i) + "&amp;</S>";
      expectedListing += "E " + path + " S\nT " + path + " " + Hex(value) + "\n";
    }
  }
  ASSERT_EQ(XGBufCatEndNode(doc.get(), "Log"), 0);
  expectedText += "</Log>";
  ASSERT_EQ(TextOf(doc.get()), expectedText);
  // The terminator must fit inside the allocation but is not counted in strLen.
  EXPECT_GE(doc->allocSize, doc->strLen + 1);
  EXPECT_EQ(Parse(expectedText), expectedListing);
}

// The parser check itself: a document whose element a failed value left open is rejected.
TEST(XmlDocument, OpenElementIsNotWellFormed) {
  REQUIRE_PYTHON();
  Doc doc = NewDoc(64, TRUE);
  const u32 v = 1;
  ASSERT_EQ(XGBufCatBeginNode(doc.get(), "Root", nullptr), 0);
  ASSERT_EQ(XGBufCatNode(doc.get(), "Bad", nullptr, &v, 4, XLT_TYPE_IPV4ADDR, nullptr),
            SUPT_STATUS_FAILURE);
  // The closing tag is accepted because the builder does not track which elements are open. The
  // mismatch with the unclosed element only comes out in the parser.
  ASSERT_EQ(XGBufCatEndNode(doc.get(), "Root"), 0);
  // Searching backwards from position 0 matches only at the very start, so this tests for a
  // listing that begins with the error line.
  EXPECT_EQ(Parse(TextOf(doc.get())).rfind("ERROR", 0), 0u);
  // Unescaped, the same text breaks the document; escaped once it does not.
  Doc plain = NewDoc(64, TRUE);
  // The parser takes the raw bracket as the start of a tag named b, so the document fails although
  // the append itself succeeded.
  ASSERT_EQ(XGBufCatNode(plain.get(), "T", nullptr, "a<b", 0, XLT_TYPE_ASTRING, nullptr), 0);
  EXPECT_EQ(Parse(TextOf(plain.get())).rfind("ERROR", 0), 0u);
}

// ---- Memory --------------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
// The memory test below reads this flag and skips itself when it is true.
constexpr bool kUnderAddressSanitizer = false;
#endif

// Runs body in a child whose address space may grow only by headroom bytes.
int RunUnderAddressLimit(std::size_t headroom, const std::function<int()>& body) {
  // The limit applies to a whole process, so it is set in a child and the remaining tests keep
  // their full address space.
  pyxcfl_test::Child child([&] {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    // The first number in statm is the total size of the process in pages. Adding the headroom to
    // it makes the limit independent of how large the test program already is.
    statm >> pages;
    const rlim_t limit = pages * sysconf(_SC_PAGESIZE) + headroom;
    const rlimit bound{limit, limit};
    // A failed read is checked before the limit is set, since a size of 0 would leave the headroom
    // alone as the limit. The code 100 keeps setup trouble apart from the small numbers the body
    // returns.
    if (!statm || setrlimit(RLIMIT_AS, &bound) != 0) return 100;
    return body();
  });
  return child.Wait();
}

// A value whose escaped text cannot be had appends nothing; the tags around it still go in.
TEST(XmlMemory, DocumentThatCannotGrowDropsPiecesSilently) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves the address space";
  // Built before the child starts, so it already counts towards the measured size and takes
  // nothing from the headroom. Each ampersand becomes five bytes, far more than the 64 MiB
  // allowed.
  std::string big(std::size_t{48} << 20, '&');  // 240 MiB escaped
  // The body reports by number because a gtest failure recorded in the child would not reach the
  // parent. Each step has its own number, so the result names the step that failed.
  const int result = RunUnderAddressLimit(std::size_t{64} << 20, [&big] {
    XGBuf doc = XGBufAlloc(64, FALSE);
    if (doc == nullptr) return 1;
    const XGValueFormat once{0, 1};
    if (XGBufCatBeginNode(doc, "A", nullptr) != 0) return 2;
    const s32 status = XGBufCatNodeValue(doc, big.c_str(), 0, XLT_TYPE_ASTRING, &once);
    // The dropped value is still reported as success, so the status cannot tell the caller that
    // text was lost. Only the comparison below shows it.
    if (status != SUPT_STATUS_SUCCESS) return 3;
    if (XGBufCatEndNode(doc, "A") != 0) return 4;
    const bool exact = std::strcmp(reinterpret_cast<char*>(doc->pStr), "<A></A>") == 0;
    XGBufFree(doc, FALSE);
    return exact ? 0 : 5;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
