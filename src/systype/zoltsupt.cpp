// The system type of the host, asked of the suite's hardware-access library: its host
// identification, the management controller as a PCI device and an IPMI device in the SMBIOS
// table, classified by the build's model lists.
#include <cstddef>
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/osservices.h"
#include "pyxcfl/systype.h"
#include "systype/server_model_table.h"
#include "systype/sysid_rules.h"

// The hardware-access library reads and writes the request by these offsets.
static_assert(sizeof(SMBIOSReq) == 256);
// The 8 bytes before Parameters and its 248 bytes make up the 256 of the request exactly, so a
// larger parameter structure would break the size the library expects.
static_assert(offsetof(SMBIOSReq, Parameters) == 8);
static_assert(sizeof(SMBIOSReq::Parameters) == 248);
// Offset 5 is one byte of Type, two of Instance and two of StructSize with no padding between, so
// the pointer is not aligned and the structure has to stay packed.
static_assert(offsetof(SMBIOSReqDMIStructByType, pStructBuffer) == 5);
#if defined(__i386__)
static_assert(offsetof(SMBIOSReq, ReqType) == 0);
static_assert(offsetof(SMBIOSReq, Status) == 4);
static_assert(sizeof(SMBIOSReqDMITableInfo) == 28);
static_assert(offsetof(SMBIOSReqDMITableInfo, SMBIOSPresent) == 0);
static_assert(offsetof(SMBIOSReqDMITableInfo, Version) == 2);
static_assert(offsetof(SMBIOSReqDMITableInfo, TableStartAddress) == 4);
static_assert(offsetof(SMBIOSReqDMITableInfo, TableLength) == 8);
static_assert(offsetof(SMBIOSReqDMITableInfo, StructCount) == 10);
static_assert(offsetof(SMBIOSReqDMITableInfo, MaxStructSize) == 12);
static_assert(offsetof(SMBIOSReqDMITableInfo, MaxStructTotalSize) == 14);
static_assert(offsetof(SMBIOSReqDMITableInfo, StructCorrupted) == 16);
static_assert(offsetof(SMBIOSReqDMITableInfo, PIRTPresent) == 18);
static_assert(offsetof(SMBIOSReqDMITableInfo, PIRTStartAddress) == 20);
static_assert(offsetof(SMBIOSReqDMITableInfo, PIRTSize) == 24);
// The 5 bytes before the pointer plus a 4-byte pointer give 9; with 8-byte pointers the sum
// differs, which is why this check applies to 32-bit x86 alone.
static_assert(sizeof(SMBIOSReqDMIStructByType) == 9);
static_assert(offsetof(SMBIOSReqDMIStructByType, Type) == 0);
static_assert(offsetof(SMBIOSReqDMIStructByType, Instance) == 1);
static_assert(offsetof(SMBIOSReqDMIStructByType, StructSize) == 3);
static_assert(sizeof(SMBIOSReqPCIDevByID) == 10);
static_assert(offsetof(SMBIOSReqPCIDevByID, VendorID) == 0);
static_assert(offsetof(SMBIOSReqPCIDevByID, DeviceID) == 2);
static_assert(offsetof(SMBIOSReqPCIDevByID, DevInstance) == 4);
static_assert(offsetof(SMBIOSReqPCIDevByID, MaxBusNum) == 6);
static_assert(offsetof(SMBIOSReqPCIDevByID, BusNum) == 7);
static_assert(offsetof(SMBIOSReqPCIDevByID, DeviceNum) == 8);
static_assert(offsetof(SMBIOSReqPCIDevByID, FunctionNum) == 9);
#endif

namespace pyxcfl::systype {
namespace {

// These names are resolved at run time, so a wrong one shows up as SUPT_STATUS_FAILURE from
// ZOLTSuptGetSystemInfo and not as a link error.
constexpr astring kHardwareAccessLibrary[] = "libpyxbas.so.7";
constexpr astring kHostInfoSymbol[] = "PYXBASHostInfoEx";
constexpr astring kSmbiosCommandSymbol[] = "PYXBASSMBIOSCommand";

// The request type decides which member of Parameters is filled in and read: 1 goes with
// DMITableInfo, 2 with DMIStructByType and 41 with PCIDevByID.
constexpr u32 kRequestTableInfo = 1;
constexpr u32 kRequestStructByType = 2;
constexpr u32 kRequestPciDeviceById = 41;

constexpr u16 kControllerDeviceId = 12;
constexpr u8 kControllerMaxBusNum = 5;
constexpr u8 kSmbiosIpmiDeviceInfo = 38;

using HostInfoFN = booln (*)(u8* pMachineID, u16* pSysIDExt, u32* pSysPrdCls);

// The hardware-access library for the length of one call: whichever way the call ends, the
// functions linked are unlinked in reverse order and the library is unloaded.
class HardwareAccessLibrary {
 public:
  // A failed load is only recorded as a null lib_. Ask loaded() before the first Link, which
  // passes lib_ on without checking it.
  HardwareAccessLibrary() : lib_(SMLibLoad(kHardwareAccessLibrary)) {}
  // Unlinking needs the library still loaded, so it comes first. With two functions linked, the
  // index runs 1, then 0.
  ~HardwareAccessLibrary() {
    while (linkedCount_ > 0) SMLibUnLinkFromExportFN(lib_, linked_[--linkedCount_]);
    if (lib_ != nullptr) SMLibUnLoad(lib_);
  }
  // A copy would unlink the same functions and unload the same library a second time.
  HardwareAccessLibrary(const HardwareAccessLibrary&) = delete;
  HardwareAccessLibrary& operator=(const HardwareAccessLibrary&) = delete;

  bool loaded() const { return lib_ != nullptr; }

  // The library's function of that name, or null.
  template <typename Function>
  Function Link(const astring* name) {
    // Tested before linking, so that no function is linked without a place to record it for the
    // destructor.
    if (linkedCount_ == kMaxLinked) return nullptr;
    void* address = SMLibLinkToExportFN(lib_, name);
    if (address == nullptr) return nullptr;
    // Only the pointer is kept, so the name must outlive this object; the symbol constants above
    // do.
    linked_[linkedCount_++] = name;
    return reinterpret_cast<Function>(address);
  }

 private:
  // Raise this when a further function is linked, or its Link returns null.
  static constexpr std::size_t kMaxLinked = 2;
  void* lib_;
  const astring* linked_[kMaxLinked] = {};
  std::size_t linkedCount_ = 0;
};

// The hardware-access results are booln: only their low 16 bits count.
bool CarriedOut(booln result) { return result != 0; }

// Zeroes the whole request, so parameter bytes that a request type does not set hold no leftovers
// from the stack.
SMBIOSReq NewRequest(u32 reqType) {
  SMBIOSReq req;
  std::memset(&req, 0, sizeof req);
  req.ReqType = reqType;
  return req;
}

// False when the request was not carried out; otherwise *pPresent tells whether the
// controller was found.
bool AskForController(SMBIOSCommandFN command, booln* pPresent) {
  SMBIOSReq req = NewRequest(kRequestPciDeviceById);
  req.Parameters.PCIDevByID.VendorID = kSuiteMakerPciVendorId;
  req.Parameters.PCIDevByID.DeviceID = kControllerDeviceId;
  req.Parameters.PCIDevByID.DevInstance = 0;
  req.Parameters.PCIDevByID.MaxBusNum = kControllerMaxBusNum;
  // A request that was not carried out must not pass for an absent controller: a model of list B
  // would then change from type 4 to type 1.
  if (!CarriedOut(command(&req))) return false;
  *pPresent = req.Status == 0 ? TRUE : FALSE;
  return true;
}

// The buffer size the SMBIOS table asks for, or SUPT_STATUS_NOT_FOUND without a table.
s32 AskForSmbiosTable(SMBIOSCommandFN command, u16* pMaxStructTotalSize) {
  SMBIOSReq req = NewRequest(kRequestTableInfo);
  // The order matters: the table information is read only once the call and its Status have both
  // succeeded. All three ways to fail give the same status.
  if (!CarriedOut(command(&req)) || req.Status != 0 ||
      req.Parameters.DMITableInfo.SMBIOSPresent != TRUE) {
    return SUPT_STATUS_NOT_FOUND;
  }
  *pMaxStructTotalSize = req.Parameters.DMITableInfo.MaxStructTotalSize;
  return SUPT_STATUS_SUCCESS;
}

// SUPT_STATUS_FAILURE when the request was not carried out; otherwise *pFound tells whether
// the first structure of that type was copied into the buffer.
s32 AskForStructure(SMBIOSCommandFN command, u8 type, u8* buffer, u16 size, booln* pFound) {
  SMBIOSReq req = NewRequest(kRequestStructByType);
  req.Parameters.DMIStructByType.Type = type;
  req.Parameters.DMIStructByType.Instance = 0;
  // This is the only bound on the buffer that the request carries, so it must not exceed the bytes
  // really allocated.
  req.Parameters.DMIStructByType.StructSize = size;
  req.Parameters.DMIStructByType.pStructBuffer = buffer;
  if (!CarriedOut(command(&req))) return SUPT_STATUS_FAILURE;
  *pFound = req.Status == 0 ? TRUE : FALSE;
  return SUPT_STATUS_SUCCESS;
}

// The answers for one host, passed from AskForHostFacts to SysTypeOf. sysPrdCls is here because
// ZOLTSuptGetSystemInfo insists on a place for it; the classification does not use it.
struct HostFacts {
  u8 machineID = 0;
  u16 sysIDExt = 0;
  u32 sysPrdCls = 0;
  booln qxm4Present = FALSE;
  booln ipmiDeviceInfoPresent = FALSE;
};

// Asks for the IPMI fact too, so a host without an SMBIOS table fails with SUPT_STATUS_NOT_FOUND,
// even if its model is in a list that settles the type without that fact.
s32 AskForHostFacts(HostFacts* facts) {
  return ZOLTSuptGetSystemInfo(&facts->machineID, &facts->sysIDExt, &facts->sysPrdCls,
                               &facts->qxm4Present, &facts->ipmiDeviceInfoPresent);
}

// With the present table, machineID 254 and sysIDExt 212 give identifier 212, which is in list B:
// type 4 with the controller, 1 without. An unlisted identifier such as 50 gives 4 with an IPMI
// device, else 0.
u32 SysTypeOf(const HostFacts& facts) {
  return FindSysTypeIn(kBuildSysIdLists, facts.machineID, facts.sysIDExt, facts.qxm4Present,
                       facts.ipmiDeviceInfoPresent);
}

}  // namespace
}  // namespace pyxcfl::systype

extern "C" {

s32 ZOLTSuptGetSystemInfo(u8* pMachineID, u16* pSysIDExt, u32* pSysPrdCls, booln* pQXM4Present,
                          booln* pIPMIDeviceInfoPresent) {
  using namespace pyxcfl::systype;
  if (pMachineID == nullptr || pSysIDExt == nullptr || pSysPrdCls == nullptr ||
      pQXM4Present == nullptr) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  // Must stay in scope until the last use of the linked functions; the IPMI query in the final
  // return still runs before the destructor.
  HardwareAccessLibrary library;
  if (!library.loaded()) return SUPT_STATUS_FAILURE;
  auto hostInfo = library.Link<HostInfoFN>(kHostInfoSymbol);
  if (hostInfo == nullptr) return SUPT_STATUS_FAILURE;
  auto command = library.Link<SMBIOSCommandFN>(kSmbiosCommandSymbol);
  if (command == nullptr) return SUPT_STATUS_FAILURE;

  // Gathered apart so that a failure leaves the caller's values as they were.
  HostFacts facts;
  if (!CarriedOut(hostInfo(&facts.machineID, &facts.sysIDExt, &facts.sysPrdCls))) {
    return SUPT_STATUS_FAILURE;
  }
  if (!AskForController(command, &facts.qxm4Present)) return SUPT_STATUS_FAILURE;
  *pMachineID = facts.machineID;
  *pSysIDExt = facts.sysIDExt;
  *pSysPrdCls = facts.sysPrdCls;
  *pQXM4Present = facts.qxm4Present;
  // Null is allowed here and skips the SMBIOS queries, as ZOLTGetSystemInfo does. Otherwise the
  // four values above are already stored when the IPMI query runs, and they remain if it fails.
  if (pIPMIDeviceInfoPresent == nullptr) return SUPT_STATUS_SUCCESS;
  return ZOLTSuptIsIPMIDeviceInfoPresent(command, pIPMIDeviceInfoPresent);
}

// Success with FALSE means that there is a table but the structure was not obtained from it;
// SUPT_STATUS_NOT_FOUND means that there is no usable table. On any error the caller's flag is
// left untouched.
s32 ZOLTSuptIsIPMIDeviceInfoPresent(SMBIOSCommandFN pfnCommand, booln* pIPMIDeviceInfoPresent) {
  using namespace pyxcfl::systype;
  if (pfnCommand == nullptr || pIPMIDeviceInfoPresent == nullptr) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  u16 size = 0;
  const s32 status = AskForSmbiosTable(pfnCommand, &size);
  if (status != SUPT_STATUS_SUCCESS) return status;
  // The size comes from the table's own information, and the buffer is held until the second
  // request has filled it.
  pyxcfl::MallocPtr<u8> buffer(static_cast<u8*>(SMAllocMem(size)));
  if (buffer == nullptr) return SUPT_STATUS_NO_MEMORY;
  return AskForStructure(pfnCommand, kSmbiosIpmiDeviceInfo, buffer.get(), size,
                         pIPMIDeviceInfoPresent);
}

// Classifies values the caller already has, without loading the library. Hosts that differ only in
// the unnamed product class get the same type.
u32 ZOLTSuptFindSysType(u8 machineID, u16 sysIDExt, u32 /*sysPrdCls*/, booln qxm4Present,
                        booln ipmiDeviceInfoPresent) {
  using namespace pyxcfl::systype;
  return FindSysTypeIn(kBuildSysIdLists, machineID, sysIDExt, qxm4Present, ipmiDeviceInfoPresent);
}

// The result is set to 0 before the host is asked, so after a failure it reads like a genuine type
// 0; only the status tells them apart.
s32 ZOLTSuptGetSysType(u32* pSysType) {
  using namespace pyxcfl::systype;
  if (pSysType == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  *pSysType = kSysTypeNone;
  HostFacts facts;
  const s32 status = AskForHostFacts(&facts);
  if (status != SUPT_STATUS_SUCCESS) return status;
  *pSysType = SysTypeOf(facts);
  return SUPT_STATUS_SUCCESS;
}

// Differs from ZOLTSuptGetSysType for list D: machineID 254 with sysIDExt 212 gives 5, with or
// without the controller, while a machineID of 212 itself keeps its type 4 or 1. A failure leaves
// 0 here as well.
s32 ZOLTSuptGetSupportedSysType(u32* pSupportedSysType) {
  using namespace pyxcfl::systype;
  if (pSupportedSysType == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  *pSupportedSysType = kSysTypeNone;
  HostFacts facts;
  const s32 status = AskForHostFacts(&facts);
  if (status != SUPT_STATUS_SUCCESS) return status;
  *pSupportedSysType =
      SupportedSysTypeIn(kBuildSysIdLists, facts.machineID, facts.sysIDExt, SysTypeOf(facts));
  return SUPT_STATUS_SUCCESS;
}

}  // extern "C"
