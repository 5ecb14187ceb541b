// What a write leaves in the file, byte for byte: before, call, after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "ini_fixture.h"

namespace pyxcfl_ini_test {
namespace {

struct WriteCase {
  const char* what;
  std::optional<std::string> before;  // nullopt: no file
  const char* section;
  const char* key;
  const char* value;
  s32 status;
  std::optional<std::string> after;  // nullopt: still no file; before when unchanged
};

const WriteCase kCases[] = {
    {"a new file", std::nullopt, "s", "k", "v", 0, "[s]\nk=v\n"},
    {"an empty file", "", "s", "k", "v", 0, "[s]\nk=v\n"},
    {"a second section after an empty line", "[s]\nk=v\n", "t", "a", "1", 0,
     "[s]\nk=v\n\n[t]\na=1\n"},
    {"a section after a last line without LF", "[s]\nk=v", "t", "a", "1", 0,
     "[s]\nk=v\n[t]\na=1\n"},
    {"replaced in place, comments kept", "[s]\n;c\na=1\n#d\nk=old\nz=9\n", "s", "k", "new", 0,
     "[s]\n;c\na=1\n#d\nk=new\nz=9\n"},
    {"replaced, indented", "[s]\n\t k=old\n", "s", "k", "new", 0, "[s]\nk=new\n"},
    {"an empty value", "[s]\nk=old\n", "s", "k", "", 0, "[s]\nk=\n"},
    {"added before the blank line and comment of the next section",
     "[s]\na=1\n\n# next\n[t]\nb=2\n", "s", "k", "v", 0, "[s]\na=1\nk=v\n\n# next\n[t]\nb=2\n"},
    {"added before the next section line", "[s]\na=1\n[t]\nb=2\n", "s", "k", "v", 0,
     "[s]\na=1\nk=v\n[t]\nb=2\n"},
    {"added before the comments that end the file", "[s]\na=1\n; end\n  # more\n\n", "s", "k", "v",
     0, "[s]\na=1\nk=v\n; end\n  # more\n\n"},
    {"held lines between keys are copied", "[s]\na=1\n\n;c\nb=2\n\n", "s", "k", "v", 0,
     "[s]\na=1\n\n;c\nb=2\nk=v\n\n"},
    {"added to an empty section", "[s]\n[t]\n", "s", "k", "v", 0, "[s]\nk=v\n[t]\n"},
    {"added after a last key line without LF", "[s]\na=1", "s", "k", "v", 0, "[s]\na=1\nk=v\n"},
    {"added after a section line without LF", "[s]", "s", "k", "v", 0, "[s]\nk=v\n"},
    {"a last line without LF replaced", "[s]\nk=1", "s", "k", "2", 0, "[s]\nk=2\n"},
    {"CR LF lines: blank lines with CR are held", "[s]\r\na=1\r\n\r\n[t]\r\n", "s", "k", "v", 0,
     "[s]\r\na=1\r\nk=v\n\r\n[t]\r\n"},
    {"only the first section of a name", "[s]\na=1\n[s]\nk=1\n", "s", "k", "2", 0,
     "[s]\na=1\nk=2\n[s]\nk=1\n"},
    {"a key deleted", "[s]\na=1\nk=v\nb=2\n", "s", "k", nullptr, 0, "[s]\na=1\nb=2\n"},
    {"a key deleted after held lines", "[s]\na=1\n\n;c\nk=v\nb=2\n", "s", "k", nullptr, 0,
     "[s]\na=1\n\n;c\nb=2\n"},
    {"a key replaced after held lines", "[s]\na=1\n\n;c\nk=v\nb=2\n", "s", "k", "new", 0,
     "[s]\na=1\n\n;c\nk=new\nb=2\n"},
    {"a missing key deleted", "[s]\na=1\n\n[t]\n", "s", "k", nullptr, 0, "[s]\na=1\n\n[t]\n"},
    // A line without '=' is no key line for the reader, so it is none for the writer either:
    // taken for the key's line, it went instead of the key, which still read after the delete.
    {"a key deleted after a line of its name without '='", "[s]\nk\nk=v\n", "s", "k", nullptr, 0,
     "[s]\nk\n"},
    {"a key replaced after a line of its name without '='", "[s]\nk\nk=v\n", "s", "k", "w", 0,
     "[s]\nk\nk=w\n"},
    // Nor is a line led by a CR the next section or the key's line, as the reader has it.
    {"a key deleted after a CR-led '[' line", "[s]\n\r[x\nk=v\n", "s", "k", nullptr, 0, "[s]\n\r[x\n"},
    {"a key deleted after a CR-led line of its name", "[s]\n\rk=1\nk=v\n", "s", "k", nullptr, 0,
     "[s]\n\rk=1\n"},
    {"a key of a missing section deleted", "[t]\nk=1\n", "s", "k", nullptr, 264, "[t]\nk=1\n"},
    {"a key of a missing file deleted", std::nullopt, "s", "k", nullptr, 264, std::nullopt},
    {"a section deleted up to a column-1 '#'", "[a]\nx=1\n[s]\nk=v\n\n; c\n#keep\n[t]\nb=2\n", "s",
     nullptr, nullptr, 0, "[a]\nx=1\n#keep\n[t]\nb=2\n"},
    {"a section deleted up to a column-1 '['", "[s]\nk=v\n  [indented]\ny=1\n[t]\n", "s", nullptr,
     nullptr, 0, "[t]\n"},
    {"the last section deleted", "[a]\nx=1\n[s]\nk=v\n", "s", nullptr, nullptr, 0, "[a]\nx=1\n"},
    {"a missing section deleted", "[a]\nx=1\n", "s", nullptr, nullptr, 264, "[a]\nx=1\n"},
    {"a section of a missing file deleted", std::nullopt, "s", nullptr, nullptr, 264, std::nullopt},
    {"no key but a value, section missing", "[a]\nx=1\n", "s", nullptr, "v", 264, "[a]\nx=1\n"},
    {"no key but a value deletes the section", "[s]\nk=v\n[a]\n", "s", nullptr, "v", 0, "[a]\n"},
    {"a malformed section line before the section", "[bad\n[s]\nk=1\n", "s", "k", "2", 261,
     "[bad\n[s]\nk=1\n"},
};

class WriteCases : public IniTest {};

TEST_F(WriteCases, ByteExact) {
  const std::string dir = Path("cases");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  const std::string path = dir + "/case.ini";
  for (const WriteCase& c : kCases) {
    SCOPED_TRACE(c.what);
    unlink(path.c_str());
    if (c.before) Spill(path, *c.before);
    EXPECT_EQ(WriteText(path, c.section, c.key, c.value), c.status);
    EXPECT_EQ(Slurp(path), c.after);
    // No copy, backup or other file is left behind, whatever the result.
    std::vector<std::string> left = DirectoryEntries(dir);
    EXPECT_EQ(left, c.after ? std::vector<std::string>{"case.ini"} : std::vector<std::string>{});
  }
}

// A damaged file may hold zero bytes inside its lines. The copy keeps such a line whole: cut at
// the zero byte, it lost its line feed and the next line joined it, so that a section after it
// vanished for every reader (two names of the key registry then got the same key).
TEST_F(WriteCases, LinesWithZeroBytesAreCopiedWhole) {
  using namespace std::string_literals;
  struct ZeroCase {
    const char* what;
    std::string before;
    const char* key;
    const char* value;
    std::string after;
  };
  const ZeroCase cases[] = {
      {"before the section", "x\0y\n[s]\nk=1\n"s, "k", "2", "x\0y\n[s]\nk=2\n"s},
      {"inside the section", "[s]\na=\0b\nk=1\n"s, "k", "2", "[s]\na=\0b\nk=2\n"s},
      {"the next section line after a deleted section", "[s]\nk=1\n[t]\0z\nb=2\n"s, nullptr,
       nullptr, "[t]\0z\nb=2\n"s},
  };
  const std::string path = Path("zero.ini");
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(c.what);
    Spill(path, c.before);
    EXPECT_EQ(WriteText(path, "s", c.key, c.value), 0);
    EXPECT_EQ(Slurp(path), c.after);
  }
  Spill(path, "x\0y\n[s]\nk=1\n"s);
  ASSERT_EQ(WriteText(path, "t", "a", "1"), 0);
  EXPECT_EQ(ReadText(path, "s", "k").value, "1");
  EXPECT_EQ(ReadText(path, "t", "a").value, "1");
}

TEST_F(WriteCases, PermissionBitsAreKept) {
  for (int mode : {0600, 0640, 0604, 01644}) {
    SCOPED_TRACE(mode);
    std::string path = Make("perm.ini", "[s]\nk=1\n");
    ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
    ASSERT_EQ(WriteText(path, "s", "k", "2"), 0);
    EXPECT_EQ(ModeOf(path), mode);
    unlink(path.c_str());
  }
  // A new file gets 0644 whatever the umask.
  mode_t old = umask(077);
  std::string fresh = Path("fresh.ini");
  EXPECT_EQ(WriteText(fresh, "s", "k", "v"), 0);
  umask(old);
  EXPECT_EQ(ModeOf(fresh), 0644);
}

TEST_F(WriteCases, ABackupIsRestoredBeforeTheWrite) {
  std::string path = Make("conf.ini", "[s]\nk=half-written\n");
  Spill(Path("conf.bak"), "[s]\nk=old\na=1\n");
  ASSERT_EQ(WriteText(path, "s", "a", "2"), 0);
  EXPECT_EQ(Slurp(path), "[s]\nk=old\na=2\n");
  EXPECT_FALSE(Exists(Path("conf.bak")));
}

TEST_F(WriteCases, DirectoriesOfThePath) {
  // The last component of the directory is made.
  std::string nested = Path("made") + "/app.ini";
  EXPECT_EQ(WriteText(nested, "s", "k", "v"), 0);
  EXPECT_EQ(Slurp(nested), "[s]\nk=v\n");
  EXPECT_EQ(WriteText(Path("no/such") + "/app.ini", "s", "k", "v"), SUPT_STATUS_FAILURE);
  EXPECT_EQ(WriteText(Path("made") + "/", "s", "k", "v"), SUPT_STATUS_BAD_PARAMETER);

  // A relative path is written in the working directory.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(host().path().c_str()), 0);
  s32 status = WriteText("relative.ini", "s", "k", "v");
  s32 again = WriteText("relative.ini", "s", "k", "w");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(Slurp(Path("relative.ini")), "[s]\nk=w\n");
}

}  // namespace
}  // namespace pyxcfl_ini_test
