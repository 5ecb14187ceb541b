// Backup and temporary names, the replacement of a file by its copy, the exported steps of a
// rewrite, and the file and directory helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "ini_fixture.h"

namespace pyxcfl_ini_test {
namespace {

// Turns a null result into "<null>" to keep it apart from the empty name, which is a different
// answer: a path that is too long gives "", a null path gives null. The returned string belongs to
// the caller and is freed here.
std::string Backup(const std::string& path) {
  astring* name = GetBackupPathFileName(path.c_str());
  if (name == nullptr) return "<null>";
  std::string text = name;
  std::free(name);
  return text;
}

TEST(BackupName, ExtensionReplacedInTheFilesOwnDirectory) {
  EXPECT_EQ(Backup("/opt/x/ztreg.cfg"), "/opt/x/ztreg.bak");
  // The only '.' of the last component is its first character, so the whole name counts as
  // extension and just ".bak" remains.
  EXPECT_EQ(Backup("/var/.ipc/.lxsuptIPCini"), "/var/.ipc/.bak");
  EXPECT_EQ(Backup("a.b.ini"), "a.b.bak");
  EXPECT_EQ(Backup("file."), "file.bak");
  // A name without '.' keeps its name and gets ".bak"; a '.' of a directory is no extension.
  EXPECT_EQ(Backup("settings"), "settings.bak");
  EXPECT_EQ(Backup("/etc/app.d/settings"), "/etc/app.d/settings.bak");
  // 251 to 255 bytes: the first 252 bytes and "bak"; longer: no backup name.
  std::string p251 = "/" + std::string(246, 'd') + ".ini";
  ASSERT_EQ(p251.size(), 251u);
  // All 251 bytes fit within the first 252, so nothing is cut and "bak" follows ".ini" directly,
  // giving a name that ends in ".inibak".
  EXPECT_EQ(Backup(p251), p251 + "bak");
  std::string p255 = "/" + std::string(250, 'd') + ".ini";
  // The first 252 bytes are the slash, 250 letters and the '.', so here the cut falls right behind
  // the '.' and the name ends in ".bak".
  EXPECT_EQ(Backup(p255), p255.substr(0, 252) + "bak");
  EXPECT_EQ(Backup("/" + std::string(255, 'd')), "");
  EXPECT_EQ(GetBackupPathFileName(nullptr), nullptr);
}

class FileHelpers : public IniTest {};

TEST_F(FileHelpers, TmpFilesAreMadeExclusivelyWithShortNames) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char name[20];
    // Goes in as the capacity of the buffer and comes back as the length of the name with its
    // terminator.
    u32 size = sizeof name;
    ASSERT_EQ(GetTmpFile(host().path().c_str(), name, &size), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(size, std::strlen(name) + 1);
    EXPECT_EQ(std::strchr(name, '/'), nullptr) << "only the last component";
    std::string path = Path(name);
    // The file already exists when the call returns, empty and open to its owner only.
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(Slurp(path), "");
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 20u);
  char name[20];
  // One byte short: the call fails and reports the 20 bytes it needs.
  u32 size = 19;
  EXPECT_EQ(GetTmpFile(host().path().c_str(), name, &size), SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 20u);
  size = 20;
  EXPECT_EQ(GetTmpFile(Path("missing").c_str(), name, &size), SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(GetTmpFile(nullptr, name, &size), SUPT_STATUS_BAD_PARAMETER);
  // The working directory stays where it was.
  char before[4096], after[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(GetTmpFile(host().path().c_str(), name, &size), SUPT_STATUS_SUCCESS);
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

// The exported UpdateValue writes into a temporary file its caller names: a link planted under
// that name must not lead the copy into another file.
TEST_F(FileHelpers, UpdateValueFollowsNoPlantedName) {
  std::string path = Make("u.ini", "[s]\nk=1\n");
  std::string victim = Make("victim", "precious\n");
  std::string tmp = Path("planted");
  // Both kinds matter: a hard link is an ordinary file to open, so refusing symbolic links alone
  // would not protect the victim.
  for (bool hardLink : {false, true}) {
    SCOPED_TRACE(hardLink ? "hard link" : "symbolic link");
    // Clears the link of the previous round, as link and symlink fail on a name that exists. In
    // the first round there is nothing to remove, and the result is ignored.
    unlink(tmp.c_str());
    ASSERT_EQ(hardLink ? link(victim.c_str(), tmp.c_str()) : symlink(victim.c_str(), tmp.c_str()),
              0);
    EXPECT_EQ(UpdateValue("s", "k", "2", path.c_str(), tmp.c_str()), SUPT_STATUS_FILE_OPEN_FAILED);
    EXPECT_EQ(Slurp(victim), "precious\n");
    EXPECT_EQ(Slurp(path), "[s]\nk=1\n");
  }
  unlink(tmp.c_str());
  // Through a name from GetTmpFile it rewrites the file, adding a missing section too.
  char name[20];
  u32 size = sizeof name;
  ASSERT_EQ(GetTmpFile(host().path().c_str(), name, &size), 0);
  // GetTmpFile returns only the last component, so the directory has to be put back in front.
  EXPECT_EQ(UpdateValue("s", "k", "2", path.c_str(), Path(name).c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Slurp(path), "[s]\nk=2\n");
  EXPECT_FALSE(Exists(Path(name)));
  // The previous call overwrote size with the length of the name, so the capacity is set again
  // before each reuse.
  size = sizeof name;
  ASSERT_EQ(GetTmpFile(host().path().c_str(), name, &size), 0);
  EXPECT_EQ(UpdateValue("t", "a", "1", path.c_str(), Path(name).c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Slurp(path), "[s]\nk=2\n\n[t]\na=1\n");
  size = sizeof name;
  ASSERT_EQ(GetTmpFile(host().path().c_str(), name, &size), 0);
  // A null value asks for a deletion, and there is no section x to delete from.
  EXPECT_EQ(UpdateValue("x", "a", nullptr, path.c_str(), Path(name).c_str()), SUPT_STATUS_BAD_SIZE);
  EXPECT_FALSE(Exists(Path(name))) << "a failed update removes its temporary file";
  EXPECT_EQ(UpdateValue("s", "k", "v", Path("none.ini").c_str(), tmp.c_str()),
            SUPT_STATUS_FILE_NOT_FOUND);
}

TEST_F(FileHelpers, ReplaceFileThroughTheBackupName) {
  std::string path = Make("r.ini", "old\n");
  // A mode unlike the usual default shows that the new content takes over the permissions of the
  // file it replaces.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  std::string tmp = Make("r.tmp", "new\n");
  ASSERT_EQ(ReplaceFile(path.c_str(), tmp.c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(Slurp(path), "new\n");
  EXPECT_EQ(ModeOf(path), 0640);
  EXPECT_FALSE(Exists(tmp));
  EXPECT_FALSE(Exists(Path("r.bak")));
  // A missing copy is refused before the file is touched.
  EXPECT_EQ(ReplaceFile(path.c_str(), tmp.c_str()), SUPT_STATUS_CREATE_FAILED);
  EXPECT_EQ(Slurp(path), "new\n");
  EXPECT_FALSE(Exists(Path("r.bak")));
  // Without the file, the first rename fails.
  Spill(tmp, "x\n");
  EXPECT_EQ(ReplaceFile(Path("none.ini").c_str(), tmp.c_str()), SUPT_STATUS_FAILURE);
  // A file that is its own backup name would be renamed onto itself and removed.
  std::string own = Make("data.bak", "[s]\nk=1\n");
  // By the naming rule the backup of data.bak is data.bak itself.
  EXPECT_EQ(ReplaceFile(own.c_str(), tmp.c_str()), SUPT_STATUS_FAILURE);
  EXPECT_EQ(Slurp(own), "[s]\nk=1\n");
  EXPECT_EQ(WriteText(own, "s", "k", "2"), SUPT_STATUS_FAILURE);
  EXPECT_EQ(ReadText(own, "s", "k").value, "1");
  // The count also proves that the refused calls left nothing behind, neither a backup nor a
  // temporary file of WriteText. r.tmp is still there because a failed replacement does not use up
  // its copy.
  EXPECT_EQ(DirectoryEntries(host().path()).size(), 5u) << "ztreg.cfg, var, r.ini, r.tmp, data.bak";
}

// The stream steps on streams of the caller's.
TEST_F(FileHelpers, StreamSteps) {
  // Byte offsets for the ranges below: "[s]" starts at 2, "k=1" at 6, the blank line at 10, ";c"
  // at 11, "[t]" at 14, and the file ends at 22.
  std::string in = Make("in.ini", "a\n[s]\nk=1\n\n;c\n[t]\nx=1\n");
  FILE* input = std::fopen(in.c_str(), "r");
  ASSERT_NE(input, nullptr);
  std::string out = Path("out.ini");
  FILE* output = std::fopen(out.c_str(), "w");
  ASSERT_NE(output, nullptr);
  // The two steps share the stream positions: FindSection copies up to and including the header
  // and leaves the input behind it, where FindKeyUpdateValue goes on. The new key lands after the
  // last key of the section, before the blank line, and the rest of the file follows.
  EXPECT_EQ(FindSection("s", input, output), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(FindKeyUpdateValue("n", "2", input, output), SUPT_STATUS_SUCCESS);
  std::fclose(output);
  EXPECT_EQ(Slurp(out), "a\n[s]\nk=1\nn=2\n\n;c\n[t]\nx=1\n");

  output = std::fopen(out.c_str(), "w");
  std::rewind(input);
  // With FALSE the header itself is not copied. The next step then drops the lines up to the
  // following header and copies from there, so the pair deletes section s together with the blank
  // line and comment after it.
  EXPECT_EQ(FindSectionInclusive("s", input, output, FALSE), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(FindNextSectionAndDump(input, output), SUPT_STATUS_SUCCESS);
  std::fclose(output);
  EXPECT_EQ(Slurp(out), "a\n[t]\nx=1\n");

  output = std::fopen(out.c_str(), "w");
  std::rewind(input);
  // The failed search has copied the whole input and left it at its end, which lets the next call
  // go back to a range already passed.
  EXPECT_EQ(FindSection("none", input, output), SUPT_STATUS_SECTION_NOT_FOUND);
  // RewindReadThenWrite copies a range already read and returns to where the input was.
  EXPECT_EQ(RewindReadThenWrite(input, output, 2, 6), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(std::ftell(input), GetStreamFileSize(input));
  // An empty range is valid and writes nothing; a reversed or negative one is refused.
  EXPECT_EQ(RewindReadThenWrite(input, output, 3, 3), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(RewindReadThenWrite(input, output, 6, 2), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(RewindReadThenWrite(input, output, -1, 2), SUPT_STATUS_INVALID_ARGUMENT);
  std::rewind(input);
  EXPECT_EQ(RewindReadThenWrite(input, output, 0, 2), SUPT_STATUS_INVALID_ARGUMENT)
      << "a range not read yet";
  std::fclose(output);
  // The complete copy from the failed search, then bytes 2 to 5, "[s]" and its line end; the
  // refused ranges added nothing.
  EXPECT_EQ(Slurp(out), "a\n[s]\nk=1\n\n;c\n[t]\nx=1\n[s]\n");

  FILE* malformed = std::fopen(Make("bad.ini", "a\n[bad\nb\n").c_str(), "r");
  output = std::fopen(out.c_str(), "w");
  // The header without ']' stops the search with an error. The bad line has been copied by then,
  // the line after it has not.
  EXPECT_EQ(FindSection("s", malformed, output), SUPT_STATUS_READ_FAILED);
  std::fclose(output);
  std::fclose(malformed);
  EXPECT_EQ(Slurp(out), "a\n[bad\n");
  EXPECT_EQ(FindKeyUpdateValue(nullptr, "v", input, input), SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(FindKeyUpdateValue("=k", "v", input, input), SUPT_STATUS_BAD_PARAMETER);
  std::fclose(input);
}

// The copy steps take streams of the caller's, which need not have positions: lines read from a
// pipe are copied all the same.
TEST_F(FileHelpers, StepsCopyFromAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text = "a\nb=1\n[s]\nk=1\n";
  // These 14 bytes fit into the pipe's buffer, so the write does not block although nobody is
  // reading yet.
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // Without a writer left, the input ends after the text instead of waiting for more.
  close(fds[1]);
  FILE* input = fdopen(fds[0], "r");
  ASSERT_NE(input, nullptr);
  std::string out = Path("piped.ini");
  FILE* output = std::fopen(out.c_str(), "w");
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(FindSection("s", input, output), SUPT_STATUS_SUCCESS);
  std::fclose(output);
  std::fclose(input);
  // Copying stops at the header, so k=1 is missing from the output.
  EXPECT_EQ(Slurp(out), "a\nb=1\n[s]\n");
}

TEST_F(FileHelpers, AppendValueInPlace) {
  std::string path = Path("app.ini");
  EXPECT_EQ(AppendValue("s", "k", "v", path.c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(AppendValue("t", "a", "1", path.c_str()), SUPT_STATUS_SUCCESS);
  // The first call creates the file. The blank line appears only before the second section, where
  // there is content to set it apart from.
  EXPECT_EQ(Slurp(path), "[s]\nk=v\n\n[t]\na=1\n");
  EXPECT_EQ(ModeOf(path), 0644);
  EXPECT_EQ(AppendValue("s", "k", nullptr, path.c_str()), SUPT_STATUS_BAD_SIZE);
  EXPECT_EQ(AppendValue("s", "k", "v", host().path().c_str()), SUPT_STATUS_FILE_OPEN_FAILED);
}

TEST_F(FileHelpers, FilesAndDirectories) {
  std::string dir = Path("d");
  EXPECT_EQ(CreateDir(dir.c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(ModeOf(dir) & 0777, 0755);
  EXPECT_EQ(CreateDir(dir.c_str()), SUPT_STATUS_SUCCESS) << "already there";
  EXPECT_EQ(CreateDir((dir + "/x/y").c_str()), SUPT_STATUS_FAILURE) << "only the last component";
  std::string file = dir + "/f";
  Spill(file, "12345");
  // A directory that still holds a file is refused with a status of its own, unlike the missing
  // one further down.
  EXPECT_EQ(DelDir(dir.c_str()), SUPT_STATUS_INVALID_DATA);
  u32 size = 0;
  EXPECT_EQ(GetSizeOfFile(file.c_str(), &size), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(GetSizeOfFile((dir + "/none").c_str(), &size), -1);
  // A failed call resets the size, so the 5 from the call before does not linger.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(DelFile(file.c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(DelFile(file.c_str()), SUPT_STATUS_FAILURE);
  EXPECT_EQ(DelDir(dir.c_str()), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(DelDir(dir.c_str()), SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(DelDir(nullptr), SUPT_STATUS_FAILURE);
  EXPECT_EQ(GetStreamFileSize(nullptr), -1);
}

}  // namespace
}  // namespace pyxcfl_ini_test
