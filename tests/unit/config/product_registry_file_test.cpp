#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "pyxcfl/registry.h"
#include "support/temp_dir.h"

namespace {

// The value read, or nullopt for a null result.
std::optional<std::string> Read(const std::string& path, const char* key,
                                 const char* fallback = nullptr) {
  astring* value = SUPTMiscIPCGetConfigUTF8Value(path.c_str(), key, fallback);
  if (value == nullptr) return std::nullopt;
  std::string text = value;
  std::free(value);
  return text;
}

TEST(ProductRegistryFile, CandidatesAndStartingState) {
  EXPECT_STREQ(p_gZTRegPFNames[0], "/opt/volmar/quorvane/etc/ztreg.cfg");
  EXPECT_STREQ(p_gZTRegPFNames[1], "/usr/lib/ext/volmar/ztreg.cfg");
  EXPECT_EQ(p_gZTRegPathFileName, nullptr);
}

struct LineCase {
  const char* content;
  const char* key;
  std::optional<std::string> expected;  // nullopt: the key is not defined
};

TEST(ProductRegistryFile, LineRules) {
  const LineCase cases[] = {
      {"vand.installpath=/opt/x/ \n", "vand.installpath", "/opt/x/"},
      {"vand.installpath = /opt/x/ \n", "vand.installpath", std::nullopt},
      {"vand.installpath = /opt/x/ \n", "vand.installpath ", "/opt/x/"},
      {";vand.installpath=/x\n", "vand.installpath", std::nullopt},
      {"  # x=1\n", "x", std::nullopt},
      {"  # x=1\n", "# x", std::nullopt},
      {"  vand.logpath=/y\n", "vand.logpath", "/y"},
      {"\t \tk=\t v\t \n", "k", "v"},
      {"k=v \r\n", "k", "v \r"},            // CR kept, so the blank before it stays too
      {"k=v\n\n", "k", "v"},                // one LF removed
      {"k=\n", "k", ""},
      {"k=   \n", "k", ""},
      {"k=v", "k", "v"},                    // last line without LF
      {"k=a=b\n", "k", "a=b"},              // the key ends at the first '='
      {"k=a=b\n", "k=a", std::nullopt},
      {"K=v\n", "k", std::nullopt},         // case-sensitive
      {"kk=v\n", "k", std::nullopt},
      {"k\n=v\n", "k", std::nullopt},       // no '=' on the key's line
      {"[section]\nk=v\n", "k", "v"},       // no sections
      {"[section]\n", "[section]", std::nullopt},
      {"k=first\nk=second\n", "k", "first"},
      {"=empty key\n", "", "empty key"},
      {"", "k", std::nullopt},
  };
  pyxcfl_test::TempDir dir;
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "content '" << c.content << "' key '" << c.key << "'");
    std::string path = dir.Write("ztreg.cfg", c.content);
    EXPECT_EQ(Read(path, c.key), c.expected);
  }
}

TEST(ProductRegistryFile, EmbeddedNulEndsTheLine) {
  pyxcfl_test::TempDir dir;
  std::string path = dir.Write("ztreg.cfg", std::string("k=ab\0cd\nj=1\n", 12));
  EXPECT_EQ(Read(path, "k"), "ab");
  EXPECT_EQ(Read(path, "j"), "1");
}

TEST(ProductRegistryFile, LongLinesArriveInPiecesOf8450Bytes) {
  pyxcfl_test::TempDir dir;
  // The piece after the first 8450 bytes is read as a line of its own.
  std::string path = dir.Write("ztreg.cfg", std::string(8450, 'x') + "hidden=1\nk=v\n");
  EXPECT_EQ(Read(path, "hidden"), "1");
  EXPECT_EQ(Read(path, "k"), "v");
  // A value that fits in one piece is read whole, however far into the file it sits.
  std::string value(8440, 'v');
  std::string filler;
  for (int i = 0; i < 20; ++i) filler += "key" + std::to_string(i) + "=" + value + "\n";
  path = dir.Write("ztreg.cfg", filler + "long=" + value + "\n");
  EXPECT_EQ(Read(path, "long"), value);
  EXPECT_EQ(Read(path, "key19"), value);
  // A value cut by the piece boundary keeps only what the first piece holds.
  path = dir.Write("ztreg.cfg", "cut=" + std::string(9000, 'c') + "\n");
  EXPECT_EQ(Read(path, "cut"), std::string(8446, 'c'));
}

TEST(ProductRegistryFile, MissingFileOrKeyGivesDefault) {
  pyxcfl_test::TempDir dir;
  std::string path = dir.Write("ztreg.cfg", "a=1\n");
  EXPECT_EQ(Read(path, "b", "fallback"), "fallback");
  EXPECT_EQ(Read(path, "b"), std::nullopt);
  EXPECT_EQ(Read(dir.File("none"), "a", "fallback"), "fallback");
  EXPECT_EQ(Read(dir.File("none"), "a"), std::nullopt);
  EXPECT_EQ(Read(path, "a", "fallback"), "1");
  // A directory cannot be read as a registry.
  EXPECT_EQ(Read(dir.path(), "a", "fallback"), "fallback");
}

TEST(ProductRegistryFile, NullArgumentsGiveDefault) {
  pyxcfl_test::TempDir dir;
  std::string path = dir.Write("ztreg.cfg", "a=1\n");
  astring* value = SUPTMiscIPCGetConfigUTF8Value(nullptr, "a", "d");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "d");
  std::free(value);
  EXPECT_EQ(SUPTMiscIPCGetConfigUTF8Value(path.c_str(), nullptr, nullptr), nullptr);
}

}  // namespace
