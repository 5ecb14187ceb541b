/*
 * Drives OSSuptAttach and OSSuptDetach with registry files in a temporary directory. Attaching
 * stores the first candidate that exists in p_gZTRegPathFileName and sets up the file-lock
 * registry, which detaching tears down again. These globals belong to the whole process, so each
 * test first creates a Candidates object to replace them and put them back.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pyxcfl/filelock.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/registry.h"
#include "support/temp_dir.h"

namespace {

// Points the registry candidates into a private directory for one test and detaches after it,
// giving the candidates and the chosen registry back their earlier values.
class Candidates {
 public:
  Candidates()
      : first_(dir_.File("first.cfg")),
        second_(dir_.File("second.cfg")),
        saved_{p_gZTRegPFNames[0], p_gZTRegPFNames[1]},
        savedChoice_(p_gZTRegPathFileName) {
    p_gZTRegPFNames[0] = first_.c_str();
    p_gZTRegPFNames[1] = second_.c_str();
    // With no earlier choice, the next attach has to find a file or fail.
    p_gZTRegPathFileName = nullptr;
  }
  // Runs before the member strings are destroyed, so the table never points at freed text.
  ~Candidates() {
    OSSuptDetach();
    p_gZTRegPFNames[0] = saved_[0];
    p_gZTRegPFNames[1] = saved_[1];
    p_gZTRegPathFileName = savedChoice_;
  }
  void WriteFirst() const { dir_.Write("first.cfg", "basekit.vardatapath=/var/first\n"); }
  void WriteSecond() const { dir_.Write("second.cfg", "basekit.vardatapath=/var/second\n"); }
  const std::string& first() const { return first_; }

 private:
  // Must stay ahead of the two strings, whose initialisers ask it for their paths.
  pyxcfl_test::TempDir dir_;
  std::string first_, second_;
  const char* saved_[2];
  const char* savedChoice_;
};

TEST(SupportAttach, ChoosesTheFirstCandidateThatExists) {
  {
    Candidates candidates;
    candidates.WriteSecond();
    ASSERT_EQ(OSSuptAttach(), TRUE);
    EXPECT_EQ(p_gZTRegPathFileName, p_gZTRegPFNames[1]) << "the candidate itself, not a copy";
    EXPECT_NE(g_pLXFileLockRBTLock, nullptr) << "the file-lock registry is ready";
  }
  // The closing brace above ran the destructor, and with it the detach.
  EXPECT_EQ(g_pLXFileLockRBTLock, nullptr) << "OSSuptDetach tore it down";
  {
    Candidates candidates;
    candidates.WriteFirst();
    candidates.WriteSecond();
    ASSERT_EQ(OSSuptAttach(), TRUE);
    EXPECT_EQ(p_gZTRegPathFileName, p_gZTRegPFNames[0]);
  }
  {
    Candidates candidates;
    candidates.WriteSecond();
    // The destructor restores the saved pointer, so clearing the entry does not reach other tests.
    p_gZTRegPFNames[0] = nullptr;  // a candidate a client has cleared is passed over
    ASSERT_EQ(OSSuptAttach(), TRUE);
    EXPECT_EQ(p_gZTRegPathFileName, p_gZTRegPFNames[1]);
  }
}

TEST(SupportAttach, NoRegistryFileOnTheFirstAttachGivesFalse) {
  Candidates candidates;
  EXPECT_EQ(OSSuptAttach(), FALSE);
  EXPECT_EQ(p_gZTRegPathFileName, nullptr);
  EXPECT_EQ(g_pLXFileLockRBTLock, nullptr) << "no file-lock registry without a registry file";
}

TEST(SupportAttach, LaterAttachKeepsTheEarlierChoiceWhenTheFileHasGone) {
  Candidates candidates;
  candidates.WriteFirst();
  ASSERT_EQ(OSSuptAttach(), TRUE);
  const astring* chosen = p_gZTRegPathFileName;
  ASSERT_EQ(chosen, p_gZTRegPFNames[0]);
  // Remembered to show that a second attach keeps the existing lock and does not build another.
  void* registryLock = g_pLXFileLockRBTLock;
  ASSERT_EQ(unlink(candidates.first().c_str()), 0);
  EXPECT_EQ(OSSuptAttach(), TRUE);
  EXPECT_EQ(p_gZTRegPathFileName, chosen);
  EXPECT_EQ(g_pLXFileLockRBTLock, registryLock);
  // One detach undoes both attaches. The destructor detaches once more when the test ends.
  OSSuptDetach();
  EXPECT_EQ(p_gZTRegPathFileName, chosen) << "detach leaves the choice";
  EXPECT_EQ(g_pLXFileLockRBTLock, nullptr);
}

TEST(SupportAttach, CapturesTheExportContextAndKeepsTheHostType) {
  Candidates candidates;
  candidates.WriteFirst();
  // A nonzero value makes the 0 stored by the attach visible.
  g_origECI = 0x5A5A;
  ASSERT_EQ(OSSuptAttach(), TRUE);
  EXPECT_EQ(g_origECI, 0u);
  struct utsname names;
  ASSERT_EQ(uname(&names), 0);
  // The expected type holds only where the kernel does not call itself VMkernel.
  if (strcasecmp(names.sysname, "VMkernel") != 0) {
    EXPECT_EQ(OSTypeGet(), u32{OS_TYPE_HOST});
  }
  g_origECI = 0x77;
  OSSuptDetach();
  EXPECT_EQ(g_origECI, 0x77u) << "detach leaves the export context";
  // Candidates does not save this global, so the test clears it itself.
  g_origECI = 0;
}

}  // namespace
