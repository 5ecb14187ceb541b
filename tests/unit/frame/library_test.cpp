// Shared libraries by path: load, symbol look-up, the handle checks, unload.
#include <gtest/gtest.h>

#include <cmath>

#include "pyxcfl/ipc.h"
#include "pyxcfl/osservices.h"

namespace {

// The C math library is on every host the tests run on.
constexpr char kMathLibrary[] = "libm.so.6";

TEST(SharedLibrary, LoadsLooksUpAndUnloads) {
  void* lib = OSLibLoad(kMathLibrary);
  ASSERT_NE(lib, nullptr);
  const auto* record = static_cast<const OSLibHandle*>(lib);
  EXPECT_EQ(record->objType, static_cast<u32>(OS_OBJ_LIBRARY));
  // The record keeps the name as it was passed in, not a resolved path.
  EXPECT_STREQ(record->pPath, kMathLibrary);
  // Calling the function proves that the address is usable, and the cosine of 0 is exactly 1, so
  // plain equality is enough.
  auto* cosine = reinterpret_cast<double (*)(double)>(OSLibLinkToExportFN(lib, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(OSLibLinkToExportFN(lib, "no_such_symbol_here"), nullptr);
  EXPECT_EQ(OSLibUnLinkFromExportFN(lib, "cos"), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(OSLibUnLoad(lib), SUPT_STATUS_SUCCESS);
}

TEST(SharedLibrary, TheFacadeForwards) {
  void* lib = SMLibLoad(kMathLibrary);
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(SMLibLinkToExportFN(lib, "sqrt"), nullptr);
  // The handle is valid here, so it is the null name that is refused; the library can still be
  // unloaded afterwards.
  EXPECT_EQ(SMLibUnLinkFromExportFN(lib, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(SMLibUnLoad(lib), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(SMLibLoad("libpyxcfl-no-such-library.so"), nullptr);
}

TEST(SharedLibrary, RefusesMissingLibrariesAndOtherHandles) {
  EXPECT_EQ(OSLibLoad(nullptr), nullptr);
  EXPECT_EQ(OSLibLoad("/nonexistent/libx.so"), nullptr);

  // One handle has the wrong object type; the other has the right type, but its remaining fields
  // are null. Both count as invalid data, whereas a null handle is an invalid argument.
  OSSyncInfo semaphore = {OS_OBJ_SEMAPHORE, nullptr};
  OSLibHandle unloaded = {OS_OBJ_LIBRARY, nullptr, nullptr};
  for (void* handle : {static_cast<void*>(&semaphore), static_cast<void*>(&unloaded)}) {
    // A look-up returns only a pointer, so a bad handle and an unknown symbol look the same to the
    // caller.
    EXPECT_EQ(OSLibLinkToExportFN(handle, "cos"), nullptr);
    EXPECT_EQ(OSLibUnLinkFromExportFN(handle, "cos"), SUPT_STATUS_INVALID_DATA);
    EXPECT_EQ(OSLibUnLoad(handle), SUPT_STATUS_INVALID_DATA);
  }
  EXPECT_EQ(OSLibLinkToExportFN(nullptr, "cos"), nullptr);
  EXPECT_EQ(OSLibUnLinkFromExportFN(nullptr, "cos"), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(OSLibUnLoad(nullptr), SUPT_STATUS_INVALID_ARGUMENT);

  // A library that is really loaded rules out the handle as the cause of the refusals below.
  void* lib = OSLibLoad(kMathLibrary);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(OSLibLinkToExportFN(lib, nullptr), nullptr);
  EXPECT_EQ(OSLibUnLinkFromExportFN(lib, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(OSLibUnLoad(lib), SUPT_STATUS_SUCCESS);
}

}  // namespace
