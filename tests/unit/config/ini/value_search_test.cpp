// The file-level value reader searches the file in memory; a stream reader reads it line by
// line. Both must take every text alike: crafted lines and random texts of the bytes the syntax
// turns on, lines past the 8450-byte pieces, NUL bytes, keys with blanks and '='.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ini_fixture.h"

namespace pyxcfl_ini_test {
namespace {

// GetValue's answer from a stream over the same bytes.
Read ReadFromStream(const std::string& text, const char* section, const char* key, u32 capacity) {
  FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (text.empty()) stream = std::fopen("/dev/null", "r");
  std::string value(capacity, '\0');
  u32 size = capacity;
  s32 status = GetValue(section, key, value.data(), &size, stream);
  std::fclose(stream);
  return {status, status == SUPT_STATUS_SUCCESS ? std::string(value.c_str()) : "", size};
}

class ValueSearch : public IniTest {
 protected:
  void ExpectAlike(const std::string& text, const char* section, const char* key,
                   u32 capacity = 8193) {
    std::string path = Make("file.ini", text);
    Read file = ReadText(path, section, key, capacity);
    Read stream = ReadFromStream(text, section, key, capacity);
    SCOPED_TRACE(testing::Message() << "section '" << section << "', key '" << key << "', text '"
                                    << (text.size() < 400 ? text : text.substr(0, 400) + "...")
                                    << "'");
    EXPECT_EQ(file.status, stream.status);
    if (file.status == SUPT_STATUS_SUCCESS) {
      EXPECT_TRUE(file.value == stream.value);
    }
    if (file.status == SUPT_STATUS_SUCCESS || file.status == SUPT_STATUS_BUFFER_TOO_SMALL) {
      EXPECT_EQ(file.size, stream.size);
    }
  }
};

TEST_F(ValueSearch, CraftedLinesReadAsAStreamReadsThem) {
  const std::string longLine(9000, 'x');
  struct Case {
    std::string text;
    const char* section;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"", "s", "k"},
      {"[s]\nk=v\n", "s", "k"},
      {"[s]\nk=v", "s", "k"},
      {"[s]\nk=\n", "s", "k"},
      {"[s]\n  \tk=v=w \r\n", "s", "k"},
      {"[s]\nk =v\n", "s", "k "},
      {"[s]\nk =v\n", "s", "k"},
      {"[s]\n;k=v\nk=w\n", "s", "k"},
      {"[s]\n ;k=v\n", "s", " ;k"},
      {"[s]\n ;k=v\n", "s", ";k"},
      {"[s]\n#k=v\n", "s", "#k"},
      {"[s]\nk\nk=v\n", "s", "k"},
      {"[s]\nkk=v\nk=w\n", "s", "k"},
      {"[s]\nx=k=v\nk=w\n", "s", "k"},
      {"[s]\na=1\n  [t]\nk=v\n", "s", "k"},
      {"[s]\na=[1\nk=v\n", "s", "k"},
      {"[s]\n=v\n", "s", ""},
      {"[s]\n  =v\n", "s", ""},
      {"[s]\na=b\n", "s", "a=b"},
      {"[s]\nk=first\nk=second\n", "s", "k"},
      {"[s]\na=1\n[s]\nk=v\n", "s", "k"},
      {"[t\n[s]\nk=v\n", "s", "k"},
      {"[s]\nk=v\n[t\n", "s", "k"},
      {"x[s]\nk=v\n", "s", "k"},
      {"  [s] trailing\nk=v\n", "s", "k"},
      {"[ s ]\nk=v\n", " s ", "k"},
      {"[]\nk=v\n", "", "k"},
      {"[s]]\nk=v\n", "s", "k"},
      {"[s]\nk=v\n", "s", "missing"},
      {"[s]\nk=v\n", "missing", "k"},
      {"[s]\nk=a\0b\n", "s", "k"},
      {std::string("[s]\nk=a\0b\nj=c\n", 13), "s", "j"},
      {std::string("[s\0]\nk=v\n", 9), "s", "k"},
      {"[s]\nk=" + longLine + "\n", "s", "k"},
      {"[s]\nk=" + longLine + "[t]\nk=v\n", "s", "k"},
      {"[s]\n" + longLine.substr(0, 8450) + "k=v\n", "s", "k"},
      {"[s]\n" + longLine.substr(0, 8449) + "k=v\n", "s", "k"},
      {longLine.substr(0, 8450) + "[s]\nk=v\n", "s", "k"},
      {longLine.substr(0, 8450) + "  [s]\nk=v\n", "s", "k"},
      {longLine.substr(0, 8448) + "[s]\nk=v\n", "s", "k"},
      {"[s]\n" + std::string(8450 * 2, ' ') + "k=v\n", "s", "k"},
      {"[s]\n" + std::string(8446, 'k') + "k=v\n", "s", std::string(8447, 'k')},
  };
  for (const Case& c : cases) ExpectAlike(c.text, c.section, c.key.c_str());
  // Past 1 MiB the file is read through a stream.
  std::string large = "[s]\n";
  while (large.size() < (1u << 20)) large += "filler=line\n";
  ExpectAlike(large + "k=v\n", "s", "k");
  ExpectAlike(large, "s", "k");
  // A value larger than the buffer, and a size query.
  ExpectAlike("[s]\nk=value\n", "s", "k", 5);
  ExpectAlike("[s]\nk=value\n", "s", "k", 6);
}

// Random texts of the bytes that matter, some lines past a piece, looked up by keys and
// sections that are in them and some that are not.
TEST_F(ValueSearch, RandomTextsReadAsAStreamReadsThem) {
  std::mt19937 random(20240611);
  const std::string alphabet = "[]=;# \t\r\nksv";
  const std::vector<std::string> sections = {"s", "k", " s", "s ", "", "sv"};
  const std::vector<std::string> keys = {"k", "kk", " k", "k ", "s", "", "v", "[s]", "k=v"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, 12)(random);
    for (int l = 0; l < lines; ++l) {
      if (random() % 8 == 0) text += "[" + sections[random() % sections.size()] + "]\n";
      const int length = random() % 16 == 0 ? 8440 + static_cast<int>(random() % 20)
                                             : static_cast<int>(random() % 10);
      for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      if (random() % 5 != 0) text += '\n';
    }
    for (const std::string& section : sections) {
      for (const std::string& key : keys) ExpectAlike(text, section.c_str(), key.c_str());
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace pyxcfl_ini_test
