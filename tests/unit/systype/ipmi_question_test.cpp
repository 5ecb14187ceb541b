// The IPMI question asked through a caller's own SMBIOS command function: what each answer of
// the table and structure requests gives, and the requests as the function receives them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pyxcfl/systype.h"

namespace {

// What the command function answers.
struct Firmware {
  booln tableCarriedOut = TRUE;
  s32 tableStatus = 0;
  booln smbiosPresent = TRUE;
  u16 maxStructTotalSize = 64;
  booln structCarriedOut = TRUE;
  s32 structStatus = 0;
};

Firmware firmware;
std::vector<SMBIOSReq> requests;  // as the command function received them

booln Command(SMBIOSReq* req) {
  requests.push_back(*req);
  if (req->ReqType == 1) {
    if (firmware.tableCarriedOut != TRUE) return FALSE;
    req->Status = firmware.tableStatus;
    req->Parameters.DMITableInfo.SMBIOSPresent = firmware.smbiosPresent;
    req->Parameters.DMITableInfo.MaxStructTotalSize = firmware.maxStructTotalSize;
    return TRUE;
  }
  if (firmware.structCarriedOut != TRUE) return FALSE;
  // All of the stated size is written, so that a shorter buffer shows under AddressSanitizer.
  const SMBIOSReqDMIStructByType ask = req->Parameters.DMIStructByType;
  std::memset(ask.pStructBuffer, 0x5A, ask.StructSize);
  req->Status = firmware.structStatus;
  return TRUE;
}

TEST(IpmiQuestion, AnswersOfTheFirmware) {
  const struct {
    const char* what;
    Firmware answers;
    s32 status;
    booln flag;
    std::size_t asked;
  } cases[] = {
      {"listed", {}, SUPT_STATUS_SUCCESS, TRUE, 2},
      {"not listed", {.structStatus = 7}, SUPT_STATUS_SUCCESS, FALSE, 2},
      {"structure request not carried out", {.structCarriedOut = FALSE}, SUPT_STATUS_FAILURE, 9, 2},
      {"table request not carried out", {.tableCarriedOut = FALSE}, SUPT_STATUS_NOT_FOUND, 9, 1},
      {"table request failed", {.tableStatus = 1}, SUPT_STATUS_NOT_FOUND, 9, 1},
      {"no table", {.smbiosPresent = FALSE}, SUPT_STATUS_NOT_FOUND, 9, 1},
      {"table flag not exactly TRUE", {.smbiosPresent = 2}, SUPT_STATUS_NOT_FOUND, 9, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    firmware = c.answers;
    requests.clear();
    booln flag = 9;
    EXPECT_EQ(ZOLTSuptIsIPMIDeviceInfoPresent(Command, &flag), c.status);
    EXPECT_EQ(flag, c.flag);
    ASSERT_EQ(requests.size(), c.asked);
    EXPECT_EQ(requests[0].ReqType, 1u);
    if (c.asked < 2) continue;
    const SMBIOSReq& structure = requests[1];
    EXPECT_EQ(structure.ReqType, 2u);
    EXPECT_EQ(structure.Parameters.DMIStructByType.Type, 38);
    EXPECT_EQ(structure.Parameters.DMIStructByType.Instance, 0);
    EXPECT_EQ(structure.Parameters.DMIStructByType.StructSize, firmware.maxStructTotalSize);
    EXPECT_NE(structure.Parameters.DMIStructByType.pStructBuffer, nullptr);
  }
}

TEST(IpmiQuestion, NullArgumentsAskNothing) {
  requests.clear();
  booln flag = 9;
  EXPECT_EQ(ZOLTSuptIsIPMIDeviceInfoPresent(nullptr, &flag), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ZOLTSuptIsIPMIDeviceInfoPresent(Command, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(flag, 9);
  EXPECT_TRUE(requests.empty());
}

}  // namespace
