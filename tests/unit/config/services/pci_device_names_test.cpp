/*
 * Runs SuptMISCReadPCIDevFile over small TAB-separated files and checks its status, names and
 * lengths. The fixture writes each file into a temporary directory, Look makes the call with
 * marked buffers, and a Names value carries the results back. The tests go from the choice of a
 * name through record parsing and long lines to small buffers and bad arguments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pyxcfl/services.h"
#include "support/temp_dir.h"

namespace {

// The lengths are what the call leaves in its size arguments. They exclude the terminator and are
// set even for a name that was refused: 17 for "Intel Corporation".
struct Names {
  s32 status;
  std::string vendor;
  u32 vendorLength;
  std::string device;
  u32 deviceLength;
};

// The default subsystem, 0xFFFF with 0, asks for the plain device name.
Names Look(const std::string& path, u16 vendor, u16 device, u16 subVendor = 0xFFFF,
           u16 subDevice = 0, u32 vendorCapacity = 64, u32 deviceCapacity = 64) {
  // Each buffer has one byte more than the capacity announced, so even capacity 0 has a byte to
  // watch. The 0x7f filling shows whether the call wrote there.
  std::string vendorName(vendorCapacity + 1, '\x7f');
  std::string deviceName(deviceCapacity + 1, '\x7f');
  u32 vendorSize = vendorCapacity;
  u32 deviceSize = deviceCapacity;
  s32 status =
      SuptMISCReadPCIDevFile(vendor, device, subVendor, subDevice, path.c_str(), vendorName.data(),
                             &vendorSize, deviceName.data(), &deviceSize);
  auto text = [](const std::string& buf, u32 capacity) {
    // Capacity 0 leaves no room for a terminator, so the raw byte is returned for comparison;
    // otherwise the text ends at the first zero.
    return capacity != 0 ? std::string(buf.c_str()) : buf;
  };
  return {status, text(vendorName, vendorCapacity), vendorSize, text(deviceName, deviceCapacity),
          deviceSize};
}

class PciDeviceNamesTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& content) { return dir_.Write("pci.ids", content); }
  pyxcfl_test::TempDir dir_;
};

// Records nest by order: an O line refines the D line above it, and an S line refines the O line.
// The lower-case d in the last record checks that type letters fold.
const char kFile[] =
    "; PCI device names\n"
    "V\t10DE\tA\n"
    "D\t1A2B\tB\n"
    "O\t1B3C\tC\n"
    "S\t00A1\tD\n"
    "D\t1A2C\tE\t; comment\r\n"
    "V\t8086\tIntel Corporation\textra\ttokens\n"
    "d\t1234\tsome device\n";

TEST_F(PciDeviceNamesTest, MostSpecificDeviceName) {
  std::string path = Write(kFile);
  // For 10DE/1A2B, subsystem 1B3C/00A1 reaches the S record and gives "D"; 00A2 matches no S
  // record and falls back to "C" from the O record; 0xFFFF stays at "B". A known vendor with an
  // unknown device fails but still returns the vendor's name.
  const struct {
    u16 vendor, device, subVendor, subDevice;
    s32 status;
    const char* vendorName;
    const char* deviceName;
  } cases[] = {
      {0x10DE, 0x1A2B, 0x1B3C, 0x00A1, 0, "A", "D"},
      {0x10DE, 0x1A2B, 0x1B3C, 0x00A2, 0, "A", "C"},
      {0x10DE, 0x1A2B, 0xFFFF, 0, 0, "A", "B"},
      {0x10DE, 0x2C3D, 0xFFFF, 0, SUPT_STATUS_FILE_OPEN_FAILED, "A", ""},
      {0x10DE, 0x1A2C, 0xFFFF, 0, 0, "A", "E"},  // comment and CR LF cut
      {0x8086, 0x1234, 0xFFFF, 0, 0, "Intel Corporation", "some device"},
      {0x1234, 0x1A2B, 0xFFFF, 0, SUPT_STATUS_FILE_OPEN_FAILED, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.vendor << "/" << c.device << "/" << c.subVendor
                                    << "/" << c.subDevice);
    Names names = Look(path, c.vendor, c.device, c.subVendor, c.subDevice);
    EXPECT_EQ(names.status, c.status);
    EXPECT_EQ(names.vendor, c.vendorName);
    EXPECT_EQ(names.vendorLength, std::string(c.vendorName).size());
    EXPECT_EQ(names.device, c.deviceName);
    EXPECT_EQ(names.deviceLength, std::string(c.deviceName).size());
  }
}

TEST_F(PciDeviceNamesTest, RecordsEndTheSearchAndMalformedLinesAreSkipped) {
  // The device follows a second vendor: the search ended at that vendor.
  Names later = Look(Write("V\t10DE\tA\nV\t10DF\tOther\nD\t1A2B\tB\n"), 0x10DE, 0x1A2B);
  // A device that is not found gives the same status as a file that cannot be opened, so the
  // status alone does not tell them apart.
  EXPECT_EQ(later.status, SUPT_STATUS_FILE_OPEN_FAILED);
  EXPECT_EQ(later.vendor, "A");
  EXPECT_EQ(later.device, "");

  // A vendor line with a malformed identifier still starts a vendor of its own.
  Names malformed = Look(Write("V\t10DE\tA\nV\tzz\tOther\nD\t1A2B\tB\n"), 0x10DE, 0x1A2B);
  EXPECT_EQ(malformed.status, SUPT_STATUS_FILE_OPEN_FAILED);
  // Read as a number, 010DE would equal 0x10DE, yet the fifth digit makes the line fail to match.
  Names fiveDigits = Look(Write("V\t010DE\tA\nD\t1A2B\tB\n"), 0x10DE, 0x1A2B);
  EXPECT_EQ(fiveDigits.status, SUPT_STATUS_FILE_OPEN_FAILED);

  // Short lines and other record types are skipped; letters fold; a second device ends it.
  Names skipped =
      Look(Write("V\t10de\nv\t10de\tA\nX\t1A2B\tno\nD\t1A2B\n\nD\t1a2b\tB\nD\t1A2B\tlater\n"),
           0x10DE, 0x1A2B);
  // The first V line and the first 1A2B line have no third token, so the search goes on to the
  // complete lines after them.
  EXPECT_EQ(skipped.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(skipped.vendor, "A");
  EXPECT_EQ(skipped.device, "B");

  // Runs of TABs separate as one; the name is the third token.
  Names runs = Look(Write("V\t\t10DE\t\tA B\t\tx\nD\t1A2B\tB\n"), 0x10DE, 0x1A2B);
  EXPECT_EQ(runs.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(runs.vendor, "A B");
}

TEST_F(PciDeviceNamesTest, LongLinesArriveInPiecesOf8450Bytes) {
  // The piece after the first 8450 bytes is read as a record of its own.
  std::string content = "V\t10DE\tA\nD\t1A2B\t" + std::string(8450 - 7, 'n') + "O\t1B3C\tC\n";
  Names names = Look(Write(content), 0x10DE, 0x1A2B, 0x1B3C, 0);
  EXPECT_EQ(names.status, SUPT_STATUS_SUCCESS);
  // The long device name could not fit the 64-byte buffer, but the subsystem name replaces it
  // before that matters.
  EXPECT_EQ(names.device, "C");
}

TEST_F(PciDeviceNamesTest, NamesThatDoNotFitAreRefusedWholly) {
  std::string path = Write(kFile);
  // "Intel Corporation" is 17 bytes: it needs 18.
  Names exact = Look(path, 0x8086, 0x1234, 0xFFFF, 0, 18, 12);
  EXPECT_EQ(exact.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(exact.vendor, "Intel Corporation");
  EXPECT_EQ(exact.device, "some device");

  // One byte short for the vendor: its text is emptied, while the device name is still delivered.
  // The length reported is 17, so a caller sizing a new buffer must add 1 for the terminator.
  Names vendorShort = Look(path, 0x8086, 0x1234, 0xFFFF, 0, 17, 12);
  EXPECT_EQ(vendorShort.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(vendorShort.vendor, "");
  EXPECT_EQ(vendorShort.vendor.size(), 0u);
  EXPECT_EQ(vendorShort.vendorLength, 17u);
  EXPECT_EQ(vendorShort.device, "some device");

  Names deviceShort = Look(path, 0x8086, 0x1234, 0xFFFF, 0, 18, 11);
  EXPECT_EQ(deviceShort.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(deviceShort.device, "");
  EXPECT_EQ(deviceShort.deviceLength, 11u);

  // Capacity 0: not a byte is written.
  Names none = Look(path, 0x8086, 0x1234, 0xFFFF, 0, 0, 0);
  EXPECT_EQ(none.status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(none.vendor, std::string(1, '\x7f'));
  EXPECT_EQ(none.device, std::string(1, '\x7f'));
  EXPECT_EQ(none.vendorLength, 17u);

  // A device name too long, replaced by a subsystem name that fits, is no failure.
  Names replaced = Look(Write("V\t1\tA\nD\t2\tlong device name\nO\t3\tC\n"), 1, 2, 3, 0, 8, 8);
  EXPECT_EQ(replaced.status, SUPT_STATUS_SUCCESS);
  EXPECT_EQ(replaced.device, "C");
  EXPECT_EQ(replaced.deviceLength, 1u);
}

TEST_F(PciDeviceNamesTest, ArgumentsAndFiles) {
  char vendor[8] = "x";
  char device[8] = "x";
  u32 vendorSize = 8;
  u32 deviceSize = 8;
  std::string path = Write(kFile);
  auto call = [&](const char* file, char* v, u32* vs, char* d, u32* ds) {
    // Both sizes start at 8 before every call, so a 0 seen afterwards was written by that call.
    vendorSize = deviceSize = 8;
    return SuptMISCReadPCIDevFile(0x10DE, 0x1A2B, 0xFFFF, 0, file, v, vs, d, ds);
  };
  EXPECT_EQ(call(nullptr, vendor, &vendorSize, device, &deviceSize), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(vendorSize, 0u);
  EXPECT_EQ(deviceSize, 0u);
  // With one pointer missing, the size that belongs to the other name is still cleared.
  EXPECT_EQ(call(path.c_str(), nullptr, &vendorSize, device, &deviceSize),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(deviceSize, 0u);
  EXPECT_EQ(call(path.c_str(), vendor, nullptr, device, &deviceSize), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(call(path.c_str(), vendor, &vendorSize, nullptr, &deviceSize),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(call(path.c_str(), vendor, &vendorSize, device, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(vendorSize, 0u);

  EXPECT_EQ(call("", vendor, &vendorSize, device, &deviceSize), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_STREQ(vendor, "");
  EXPECT_EQ(vendorSize, 0u);

  std::string missing = dir_.File("missing.ids");
  // The previous call emptied this buffer; without a new "x" the check below would pass even if
  // nothing were written.
  std::strcpy(vendor, "x");
  EXPECT_EQ(call(missing.c_str(), vendor, &vendorSize, device, &deviceSize),
            SUPT_STATUS_FILE_OPEN_FAILED);
  EXPECT_STREQ(vendor, "");
  EXPECT_EQ(vendorSize, 0u);
  EXPECT_EQ(deviceSize, 0u);
}

}  // namespace
