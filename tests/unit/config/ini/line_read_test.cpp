// The format as the readers take it: section, key and comment lines, lists, long lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ini_fixture.h"

namespace pyxcfl_ini_test {
namespace {

// One line for ParseForSection and what it must return. Status -1 stands for a line that is no
// section line at all, as opposed to one that starts with '[' and never closes.
struct SectionCase {
  const char* line;
  s32 status;
  const char* name;
};

TEST(ParseForSection, LineForms) {
  const SectionCase cases[] = {
      {"[main]\n", SUPT_STATUS_SUCCESS, "main"},
      {" \t[ a b ] trailing\n", SUPT_STATUS_SUCCESS, " a b "},
      {"[]\n", SUPT_STATUS_SUCCESS, ""},
      {"[a]b]\n", SUPT_STATUS_SUCCESS, "a"},
      {"[Case]", SUPT_STATUS_SUCCESS, "Case"},
      {"[open\n", SUPT_STATUS_READ_FAILED, "open\n"},  // the LF is part of the line
      {"[", SUPT_STATUS_READ_FAILED, ""},
      {"key=[a]\n", -1, ""},
      {";[a]\n", -1, ""},
      {"\n", -1, ""},
      {"", -1, ""},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    char name[256];
    // With this filler an expected "" passes only if the parser writes the terminator itself,
    // which it must do even for lines that are not section lines.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(ParseForSection(line.data(), name), c.status);
    EXPECT_STREQ(name, c.name);
  }
  char name[256];
  EXPECT_EQ(ParseForSection(nullptr, name), SUPT_STATUS_BAD_PARAMETER);
}

// A name of 300 bytes is cut to 255 and a terminator, whether or not its ']' follows. The cut does
// not change the status: a closed line still succeeds and an open one still fails.
TEST(ParseForSection, LongNamesStayInTheBuffer) {
  for (const char* end : {"]\n", "\n"}) {
    std::string line = "[" + std::string(300, 'n') + end;
    // The 16 bytes past the 256 of a name buffer are guard bytes.
    char name[256 + 16];
    std::memset(name, '#', sizeof name);
    s32 status = ParseForSection(line.data(), name);
    EXPECT_EQ(status, end[0] == ']' ? SUPT_STATUS_SUCCESS : SUPT_STATUS_READ_FAILED);
    EXPECT_EQ(std::string(name), std::string(255, 'n'));
    // Name and terminator fill indexes 0 to 255, so a changed byte from 256 on was written past
    // the buffer's end.
    for (std::size_t i = 256; i < sizeof name; ++i) ASSERT_EQ(name[i], '#') << "overrun at " << i;
  }
}

// One file and one lookup in it. In the table, 262 means that the section is missing, 263 that the
// section is there without the key, and 261 that a malformed section line came before the wanted
// section. The content is a std::string because it may hold NUL bytes.
struct ValueCase {
  const char* what;
  std::string content;
  const char* section;
  const char* key;
  s32 status;
  const char* value;
};

class LineRules : public IniTest {};

TEST_F(LineRules, KeysValuesAndComments) {
  // The explicit length keeps what follows the embedded NUL, where a conversion from a plain C
  // string would stop. The 17 bytes are 16 of text and the literal's own terminator.
  const std::string nul("[s]\nk=ab\0cd\nj=1\n", 17);
  const ValueCase cases[] = {
      {"blanks are part of key and value", "[s]\nkey = value\n", "s", "key ", 0, " value"},
      {"the key without its blank", "[s]\nkey = value\n", "s", "key", 263, ""},
      {"leading blanks of a key line", "[s]\n \t k=v\n", "s", "k", 0, "v"},
      {"CR LF ends keep the CR", "[s]\r\nk=v\r\n", "s", "k", 0, "v\r"},
      {"further '=' belong to the value", "[s]\nk= a=b \n", "s", "k", 0, " a=b "},
      {"empty key", "[s]\n=v\n", "s", "", 0, "v"},
      {"empty value", "[s]\nk=\n", "s", "k", 0, ""},
      {"last line without LF", "[s]\nk=v", "s", "k", 0, "v"},
      {"column-1 ';' is a comment", "[s]\n;x=1\n", "s", ";x", 263, ""},
      {"column-1 '#' is a comment", "[s]\n#x=1\n", "s", "#x", 263, ""},
      {"an indented ';' starts a key", "[s]\n ;x=1\n", "s", ";x", 0, "1"},
      {"an indented '#' starts a key", "[s]\n\t#x=1\n", "s", "#x", 0, "1"},
      {"line without '='", "[s]\nk\nk=2\n", "s", "k", 0, "2"},
      {"key before any section", "k=v\n[s]\n", "s", "k", 263, ""},
      {"first key wins", "[s]\nk=1\nk=2\n", "s", "k", 0, "1"},
      {"only the first section of a name", "[s]\na=1\n[s]\nb=2\n", "s", "b", 263, ""},
      {"section names are case-sensitive", "[S]\nk=v\n", "s", "k", 262, ""},
      {"keys are case-sensitive", "[s]\nK=v\n", "s", "k", 263, ""},
      {"section name with its blanks", "[ s ]\nk=v\n", " s ", "k", 0, "v"},
      {"indented section line", "  [s] comment\nk=v\n", "s", "k", 0, "v"},
      {"'[' after blanks ends the section", "[s]\n  [t\nk=v\n", "s", "k", 263, ""},
      {"malformed section before the wanted one", "[t\n[s]\nk=v\n", "s", "k", 261, ""},
      {"malformed section after the wanted key", "[s]\nk=v\n[t\n", "s", "k", 0, "v"},
      {"missing section", "[t]\nk=v\n", "s", "k", 262, ""},
      {"empty file", "", "s", "k", 262, ""},
      {"empty section name", "[]\nk=v\n", "", "k", 0, "v"},
      {"a NUL byte ends a line", nul, "s", "k", 0, "ab"},
      {"the line after a NUL byte", nul, "s", "j", 0, "1"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Make("rules.ini", c.content);
    Read got = ReadText(path, c.section, c.key);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.value, c.value);
    // The size of a value that was read counts its terminator, so the empty value has size 1.
    if (c.status == 0) {
      EXPECT_EQ(got.size, std::strlen(c.value) + 1);
    }
    EXPECT_EQ(Slurp(path), c.content) << "a read changed the file";
  }
}

// The first line is 8450 bytes without '=' and then "hidden=1", so the key becomes visible only
// because the cut falls exactly before it. Moving the cut by one byte would change the key's name.
TEST_F(LineRules, LongLinesArriveInPiecesOf8450Bytes) {
  // The piece after the first 8450 bytes is a line of its own, parsed by itself.
  std::string path = Make("long.ini", "[s]\n" + std::string(8450, 'x') + "hidden=1\n" +
                                          "k=" + std::string(9000, 'v') + "\n[t]\n");
  EXPECT_EQ(ReadText(path, "s", "hidden").value, "1");
  // The first piece of this line holds "k=" and 8450 - 2 = 8448 bytes of the value; the other 552
  // fall into the next piece. With its terminator the value needs 8449 bytes, which a capacity of
  // 8451 holds.
  Read value = ReadText(path, "s", "k", 8451);
  EXPECT_EQ(value.status, SUPT_STATUS_SUCCESS);
  EXPECT_TRUE(value.value == std::string(8448, 'v')) << value.value.size() << " bytes";
  // More than a text value's 8192 bytes: too large for a typed reader's buffer.
  EXPECT_EQ(ReadText(path, "s", "k", 8193).status, SUPT_STATUS_BUFFER_TOO_SMALL);
  // The rest of the long value is a piece without '=', and the next section is still found.
  EXPECT_EQ(ReadText(path, nullptr, nullptr).value, "s|t");
}

// Longer than the format allows: matched by its whole name only, never by the part that fits a
// name buffer.
TEST_F(LineRules, SectionNamesLongerThan255Bytes) {
  const std::string name(300, 'n');
  std::string path = Make("long-name.ini", "[" + name + "]\nk=v\n");
  EXPECT_EQ(ReadText(path, name.c_str(), "k").value, "v");
  // These 255 bytes are just what ParseForSection leaves in a name buffer for the long line. A
  // search that compared that buffer alone would match here and return a key of a different
  // section.
  EXPECT_EQ(ReadText(path, name.substr(0, 255).c_str(), "k").status, SUPT_STATUS_SECTION_NOT_FOUND);
  // The list needs 302 bytes: 300 for the name, its terminator and the final zero.
  Read sections = ReadText(path, nullptr, nullptr, 512);
  EXPECT_EQ(sections.status, SUPT_STATUS_SUCCESS);
  EXPECT_TRUE(sections.value == name);
}

// Ten digits and the terminator make 11 bytes. A buffer that is too small gets no part of the
// value, unlike a list, but the size still reports the need so that a caller can try again.
TEST_F(LineRules, ValueSizes) {
  std::string path = Make("sizes.ini", "[s]\nk=0123456789\n");
  Read small = ReadText(path, "s", "k", 5);
  EXPECT_EQ(small.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(small.size, 11u);
  // No zero was written, so ReadText's value runs through all seven filler bytes to the end of its
  // buffer.
  EXPECT_EQ(small.value, std::string(5 + 2, '\x7f')) << "nothing is copied";
  Read exact = ReadText(path, "s", "k", 11);
  EXPECT_EQ(exact.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(exact.value, "0123456789");
}

// One list read with its expected names. The size is compared only for a successful read.
struct ListCase {
  const char* what;
  const char* content;
  const char* section;  // null: the section names
  s32 status;
  const char* names;  // joined by '|'
  u32 size;
};

// Names come in file order with duplicates kept, and an empty name takes one byte, its terminator.
// For the first case "b", "a ", "" and "b" take 2+3+1+2 bytes and the final zero makes 9;
// comments, blank lines and "noeq" add nothing. For the sections, 2+2+2+1 and the final zero make
// 8. The line " x=[y]" is a key, since '[' is not its first nonblank byte.
TEST_F(LineRules, KeyAndSectionLists) {
  const ListCase cases[] = {
      {"keys in file order", "[s]\n;c=1\nb=1\n\n a =2\n=3\nnoeq\nb=4\n[t]\nc=5\n", "s", 0,
       "b|a ||b", 9},
      {"a section with only comments", "[s]\n;a=1\n#b=2\n[t]\nc=1\n", "s", 263, "", 0},
      {"an empty section at the end", "[t]\nc=1\n[s]\n", "s", 263, "", 0},
      {"missing section", "[t]\nc=1\n", "s", 262, "", 0},
      {"malformed line before the section", "[t\n[s]\na=1\n", "s", 261, "", 0},
      {"sections with duplicates and the empty name", "k=0\n[a]\n[b]\n x=[y]\n [a]\n[]\n", nullptr,
       0, "a|b|a|", 8},
      {"no section", "k=v\n", nullptr, 262, "", 0},
      {"malformed section line", "[a]\n[b\n", nullptr, 261, "", 0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Make("lists.ini", c.content);
    Read got = ReadText(path, c.section, nullptr, 64);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.value, c.names);
    if (c.status == 0) {
      EXPECT_EQ(got.size, c.size);
    }
  }
}

TEST_F(LineRules, ListsThatDoNotFitKeepAWholePrefix) {
  std::string path = Make("lists.ini", "[s]\naa=1\nbbbb=2\nc=3\n");
  // "aa", "bbbb" and "c" with terminators and the final zero need 11 bytes.
  for (u32 capacity : {10u, 9u, 4u, 3u, 2u}) {
    SCOPED_TRACE(capacity);
    Read got = ReadText(path, "s", nullptr, capacity);
    EXPECT_EQ(got.status, SUPT_STATUS_BUFFER_TOO_SMALL);
    // The size is the need of the whole list, not of the part that was copied.
    EXPECT_EQ(got.size, 11u);
    // "aa" takes 3 bytes and the final zero a fourth; "bbbb" adds 5, which makes 9. Below 4 bytes
    // not even the first name fits and the list is empty. A name is left out whole, never cut.
    EXPECT_EQ(got.value, capacity >= 9 ? "aa|bbbb" : capacity >= 4 ? "aa" : "");
  }
  EXPECT_EQ(ReadText(path, "s", nullptr, 11).status, SUPT_STATUS_SUCCESS);
  // A list needs room for at least two bytes: capacity 2 still reports the needed size, while 1 is
  // refused as an argument.
  EXPECT_EQ(ReadText(path, "s", nullptr, 1).status, SUPT_STATUS_BAD_PARAMETER);
}

// The stream functions read on from where the stream stands and take no lock.
TEST_F(LineRules, StreamFunctionsReadOnFromThePosition) {
  std::string path = Make("stream.ini", "[s]\nk=1\n[t]\nk=2\n");
  FILE* stream = std::fopen(path.c_str(), "r");
  ASSERT_NE(stream, nullptr);
  char value[16];
  u32 size = sizeof value;
  EXPECT_EQ(GetValue("t", "k", value, &size, stream), SUPT_STATUS_SUCCESS);
  EXPECT_STREQ(value, "2");
  // The size is capacity on entry and result on return, so it is set again before the next call.
  size = sizeof value;
  // The search for "t" has already passed "[s]", so the section is behind the position and counts
  // as missing until the stream is rewound.
  EXPECT_EQ(GetValue("s", "k", value, &size, stream), SUPT_STATUS_SECTION_NOT_FOUND);
  std::rewind(stream);
  char list[16];
  u32 listSize = sizeof list;
  EXPECT_EQ(GetAllSections(list, &listSize, stream), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(SplitList(list, listSize), (std::vector<std::string>{"s", "t"}));
  std::rewind(stream);
  listSize = sizeof list;
  EXPECT_EQ(GetAllKeys("s", list, &listSize, stream), SUPT_STATUS_SUCCESS);
  // One key "k", its terminator and the final zero.
  EXPECT_EQ(listSize, 3u);
  // A null destination asks only for the size.
  std::rewind(stream);
  size = sizeof value;
  EXPECT_EQ(GetValue("s", "k", nullptr, &size, stream), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 2u);
  std::fclose(stream);

  EXPECT_EQ(GetValue("s", "k", value, &size, nullptr), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(GetAllKeys("s", list, nullptr, nullptr), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(GetAllSections(list, &listSize, nullptr), SUPT_STATUS_BAD_PARAMETER);
}

// A read that fails is not a missing entry: a writer would add a second section.
TEST_F(LineRules, ReadErrorsAreNotMisses) {
  FILE* stream = std::fopen(host().path().c_str(), "r");  // a directory: every read fails
  ASSERT_NE(stream, nullptr);
  char value[16];
  u32 size = sizeof value;
  // On Linux fopen accepts a directory and the first read fails. To a reader that did not tell an
  // error from the end of the file, this would look like an empty file, whose answer is a missing
  // section.
  EXPECT_EQ(GetValue("s", "k", value, &size, stream), SUPT_STATUS_READ_FAILED);
  EXPECT_EQ(GetAllSections(value, &size, stream), SUPT_STATUS_READ_FAILED);
  std::fclose(stream);
}

}  // namespace
}  // namespace pyxcfl_ini_test
