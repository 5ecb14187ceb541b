/*
 * Checks the state the library is in once loaded, then its export-context calls, its allocation
 * functions and its version numbers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pyxcfl/frame.h"

namespace {

TEST(ModuleFrame, LoadedOnceAndNotExiting) {
  EXPECT_EQ(modAttachCount, 1);
  EXPECT_EQ(modExitingFlag, FALSE);
  EXPECT_EQ(IsModuleExiting(), FALSE);
}

TEST(ModuleFrame, ExportContextIsAlwaysZero) {
  // A nonzero start shows that the call really stores 0.
  OSExportContext ctx = 0xDEADBEEF;
  OSGetExportContext(&ctx);
  EXPECT_EQ(ctx, 0u);
  OSGetExportContext(nullptr);
  unsigned char save[16];
  std::memset(save, 0xAB, sizeof save);
  OSSetExportContext(save, &g_origECI);
  OSResetExportContext(save);
  EXPECT_EQ(save[0], 0xAB);  // nothing to keep on this platform
}

TEST(ModuleFrame, HeapIsTheCHeap) {
  void* p = SMReAllocMem(nullptr, 16);  // a null pointer allocates
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 16);
  p = SMReAllocMem(p, 4096);
  ASSERT_NE(p, nullptr);
  // Byte 15 is the last of the first 16, so growing the block, even if it moves, must have kept
  // the old contents.
  EXPECT_EQ(static_cast<unsigned char*>(p)[15], 1);
  free(p);  // callers free library results with free()
  SMFreeMem(nullptr);
  void* q = SMAllocMem(8);
  ASSERT_NE(q, nullptr);
  SMFreeMem(q);
}

TEST(ModuleFrame, Versions) {
  EXPECT_EQ(SUPTMiscGetMajorVersion(), 7u);
  EXPECT_EQ(SUPTMiscGetMinorVersion(), 1u);
  EXPECT_EQ(SUPTMiscGetRevision(), 0u);
}

}  // namespace
