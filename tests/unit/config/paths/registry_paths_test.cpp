/*
 * Checks how install paths are read from the registry file, first by plain key name and then by
 * product and path type. Each test writes its own registry and reads it through ByKey or
 * ByProduct, which gather status, text and size in a Read. The later tests cover the suite,
 * product -1, which has several sources tried in a fixed order. No cache is attached, so a
 * rewritten registry takes effect at the next read.
 */
#include <gtest/gtest.h>

#include <string>

#include "paths_fixture.h"
#include "pyxcfl/paths.h"

namespace {

using RegistryPathsTest = pyxcfl_test::PathsTest;

struct Read {
  s32 status;
  std::string path;
  u32 size;
};

Read ByKey(const char* key, u32 capacity = 256) {
  // The extra byte lies beyond the capacity passed on, so a write past the end shows up in the
  // filler instead of damaging memory.
  std::string buf(capacity + 1, '\x7f');
  u32 size = capacity;
  s32 status = OSInitInstallPathByKeyName(key, buf.data(), &size);
  return {status, status == SUPT_STATUS_SUCCESS ? std::string(buf.c_str()) : buf, size};
}

Read ByProduct(s32 productID, u32 pathType, u32 capacity = 256) {
  std::string buf(capacity + 1, '\x7f');
  u32 size = capacity;
  s32 status = OSInitProductInstallPath(productID, pathType, buf.data(), &size);
  // Unlike ByKey, this drops the buffer on failure, so a failed read has an empty path and tests
  // look at status and size.
  return {status, status == SUPT_STATUS_SUCCESS ? std::string(buf.c_str()) : std::string(), size};
}

TEST_F(RegistryPathsTest, KeyNameSizes) {
  WriteRegistry("k=/opt/abc\n");  // 9 bytes with the terminator
  Read exact = ByKey("k", 9);
  EXPECT_EQ(exact.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(exact.path, "/opt/abc");
  EXPECT_EQ(exact.size, 9u);

  // The size comes back as the 9 bytes needed, and a call with that capacity succeeds.
  Read shortBy1 = ByKey("k", 8);
  EXPECT_EQ(shortBy1.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(shortBy1.size, 9u);
  EXPECT_EQ(shortBy1.path, std::string(9, '\x7f')) << "written past a short buffer";

  EXPECT_EQ(ByKey("missing").status, SUPT_STATUS_NOT_FOUND);
  char buf[8];
  u32 size = sizeof(buf);
  EXPECT_EQ(OSInitInstallPathByKeyName(nullptr, buf, &size), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(OSInitInstallPathByKeyName("k", nullptr, &size), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(OSInitInstallPathByKeyName("k", buf, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
}

TEST_F(RegistryPathsTest, MissingRegistryDefinesNothing) {
  EXPECT_EQ(ByKey("k").status, SUPT_STATUS_NOT_FOUND);  // the file was never written
  // A null file name acts like a missing file. The fixture's destructor puts the saved pointer
  // back.
  p_gZTRegPathFileName = nullptr;
  EXPECT_EQ(ByKey("k").status, SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(ByProduct(33, SUPT_PATH_INSTALL).status, SUPT_STATUS_NOT_FOUND);
}

TEST_F(RegistryPathsTest, ProductKeysByPathType) {
  // The first value ends in a separator and a blank: the blank goes when the line is read, which
  // leaves the separator last, to be removed in turn.
  WriteRegistry(
      "vand.installpath=/opt/x/ \n"
      "vand.vardatapath=/var/x//\n"
      "vand.logpath=/log/x\n"
      "vand.configtool=/ct/x/\n"
      "vand.inipath=/ini/x/\n"
      "kopa.installpath=/\n");
  const struct {
    u32 type;
    const char* path;
  } cases[] = {{SUPT_PATH_INSTALL, "/opt/x"},
               {SUPT_PATH_VARDATA, "/var/x/"},  // one trailing '/' removed
               {SUPT_PATH_LOG, "/log/x"},
               {SUPT_PATH_CONFIGTOOL, "/ct/x"},
               {SUPT_PATH_INI, "/ini/x"}};
  for (const auto& c : cases) {
    Read read = ByProduct(33, c.type);
    EXPECT_EQ(read.status, SUPT_STATUS_SUCCESS) << c.type;
    EXPECT_EQ(read.path, c.path) << c.type;
    EXPECT_EQ(read.size, std::string(c.path).size() + 1) << c.type;
  }
  // A value of "/" loses its only separator, so success can come with an empty path and size 1.
  Read root = ByProduct(88, SUPT_PATH_INSTALL);
  EXPECT_EQ(root.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(root.path, "");
  EXPECT_EQ(root.size, 1u);
}

TEST_F(RegistryPathsTest, ProductErrors) {
  WriteRegistry("vand.installpath=/opt/x\n");
  // 36 is not in the product table, so the argument is wrong; 44 further down is a known product
  // without a line, which is NOT_FOUND.
  EXPECT_EQ(ByProduct(36, SUPT_PATH_INSTALL).status, SUPT_STATUS_INVALID_ARGUMENT);
  for (u32 type : {0u, 1u, 3u, 32u, 128u}) {
    EXPECT_EQ(ByProduct(33, type).status, SUPT_STATUS_INVALID_ARGUMENT) << type;
  }
  // An ordinary product does not fall back at this level: its install path does not answer for its
  // missing log path.
  EXPECT_EQ(ByProduct(33, SUPT_PATH_LOG).status, SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(ByProduct(44, SUPT_PATH_INSTALL).status, SUPT_STATUS_NOT_FOUND);
  // "/opt/x" takes 7 bytes with its terminator, one more than offered.
  Read tooSmall = ByProduct(33, SUPT_PATH_INSTALL, 6);
  EXPECT_EQ(tooSmall.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(tooSmall.size, 7u);
  u32 size = 16;
  EXPECT_EQ(OSInitProductInstallPath(33, SUPT_PATH_INSTALL, nullptr, &size),
            SUPT_STATUS_INVALID_ARGUMENT);
}

struct SuiteCase {
  const char* registry;
  u32 pathType;
  s32 status;
  const char* path;
};

TEST_F(RegistryPathsTest, SuiteFallsBackToItsProductsParents) {
  // "/opt/s/de/" first loses its trailing separator and then its last component, which gives
  // "/opt/s". The suite's own install path is used whole, ahead of the products, and ZTDataEngine
  // comes before Probeworks. A vand path is no source for the suite.
  const SuiteCase cases[] = {
      {"ZTDataEngine.installpath=/opt/s/de/\n", SUPT_PATH_INSTALL, 0, "/opt/s"},
      {"ZTDataEngine.installpath=/opt/s/de/\n", SUPT_PATH_LOG, 0, "/opt/s"},
      {"Probeworks.installpath=/opt/p/pw\n", SUPT_PATH_INI, 0, "/opt/p"},
      {"yuta.installpath=/opt/y/\nZTDataEngine.installpath=/opt/s/de\n", SUPT_PATH_VARDATA, 0,
       "/opt/y"},
      {"ZTDataEngine.installpath=/opt/s/de\nProbeworks.installpath=/opt/p/pw\n", SUPT_PATH_INSTALL,
       0, "/opt/s"},
      // The suite's own key of the kind asked for comes first.
      {"yuta.logpath=/log/y/\nyuta.installpath=/opt/y\n", SUPT_PATH_LOG, 0, "/log/y"},
      // The root's separator stays: the parent of /de is /de itself.
      {"ZTDataEngine.installpath=/de\n", SUPT_PATH_INSTALL, 0, "/de"},
      {"vand.installpath=/opt/v/x\n", SUPT_PATH_INSTALL, SUPT_STATUS_NOT_FOUND, nullptr},
  };
  for (const SuiteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.registry << " type " << c.pathType);
    WriteRegistry(c.registry);
    // As an unsigned number, -1 is 0xFFFFFFFF, the table's number for yuta.
    Read read = ByProduct(-1, c.pathType);
    EXPECT_EQ(read.status, c.status);
    if (c.path != nullptr) {
      EXPECT_EQ(read.path, c.path);
      EXPECT_EQ(read.size, std::string(c.path).size() + 1);
    }
  }
}

TEST_F(RegistryPathsTest, SuiteSourceTooLongForTheCapacityEndsTheSearchWithItsSize) {
  // yuta's value is too long for 12 bytes: its size is reported, not ZTDataEngine's directory,
  // which a larger buffer would never give.
  WriteRegistry("yuta.installpath=/a/very/long/path\nZTDataEngine.installpath=/opt/s/de\n");
  Read read = ByProduct(-1, SUPT_PATH_INSTALL, 12);
  EXPECT_EQ(read.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  // The value has 17 bytes and a terminator; passing the reported size back has to succeed with
  // the same source.
  EXPECT_EQ(read.size, 18u);
  read = ByProduct(-1, SUPT_PATH_INSTALL, read.size);
  EXPECT_EQ(read.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(read.path, "/a/very/long/path");

  // The first source that is there answers the size query, whatever the sources after it.
  WriteRegistry("ZTDataEngine.installpath=/opt/s/de\nProbeworks.installpath=/opt/pw/probe\n");
  read = ByProduct(-1, SUPT_PATH_INSTALL, 0);
  EXPECT_EQ(read.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  // The size is that of the stored value, 9 bytes and a terminator, not of the shorter "/opt/s" it
  // is cut to: the value has to fit before its last component is removed.
  EXPECT_EQ(read.size, 10u);
  read = ByProduct(-1, SUPT_PATH_INSTALL, read.size);
  EXPECT_EQ(read.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(read.path, "/opt/s");

  // A source too long is reported even when no later source is there at all.
  WriteRegistry("yuta.installpath=/opt/y\n");
  // There is no log path, so the install path is the source; "/opt/y" needs 7 bytes.
  read = ByProduct(-1, SUPT_PATH_LOG, 4);
  EXPECT_EQ(read.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(read.size, 7u);

  // The suite's own key of the kind asked for, too long, does not fall back to its install path.
  WriteRegistry("yuta.logpath=/var/log/yuta\nyuta.installpath=/y\n");
  // 8 bytes would hold "/y", but the log path comes first and needs 14. Falling back would make
  // the answer depend on the buffer's size.
  read = ByProduct(-1, SUPT_PATH_LOG, 8);
  EXPECT_EQ(read.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(read.size, 14u);
}

}  // namespace
