// The PCI device name file reader on arbitrary files, with name buffers of exactly the
// capacity given, and the value list converters of the same family.
#include <cstdlib>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/services.h"
#include "support.h"

namespace {

std::string g_path;

void ListConverters(const std::string& text, u8 xSep, u8 ySep) {
  // A zero-separated list ends with an empty item: the caller's list always has its double zero.
  const std::string list = text + std::string(2, '\0');
  u32 count = 99, size = 99;
  char* nsv = UTF8ConvertNSVToYSV(list.c_str(), ySep, &count, &size);
  if (nsv == nullptr) {
    FUZZ_CHECK(count == 0 && size == 0);
  } else {
    FUZZ_CHECK(size >= 1);
  }
  free(nsv);
  count = 99, size = 99;
  char* xsv = UTF8ConvertXSVToYSV(xSep == 0 ? list.c_str() : text.c_str(), xSep, ySep, &count, &size);
  if (xsv != nullptr && xSep != 0 && ySep != 0) FUZZ_CHECK(size == strlen(xsv) + 1);
  if (xsv == nullptr) FUZZ_CHECK(count == 0 && size == 0);
  free(xsv);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = fuzz::PrivateDir() + "/pci.ids";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const u16 vendor = in.ConsumeIntegral<u16>();
  const u16 device = in.ConsumeIntegral<u16>();
  const u16 subVendor = in.ConsumeIntegral<u16>();
  const u16 subDevice = in.ConsumeIntegral<u16>();
  const u32 vendorCap = in.ConsumeIntegralInRange<u32>(0, 128);
  const u32 deviceCap = in.ConsumeIntegralInRange<u32>(0, 128);
  const u8 xSep = in.ConsumeIntegral<u8>();
  const u8 ySep = in.ConsumeIntegral<u8>();
  const std::string content = in.ConsumeRemainingBytesAsString();
  fuzz::WriteFile(g_path, content.data(), content.size());

  char* vendorName = static_cast<char*>(malloc(vendorCap == 0 ? 1 : vendorCap));
  char* deviceName = static_cast<char*>(malloc(deviceCap == 0 ? 1 : deviceCap));
  u32 vendorLen = vendorCap, deviceLen = deviceCap;
  const s32 status = SuptMISCReadPCIDevFile(vendor, device, subVendor, subDevice, g_path.c_str(),
                                            vendorName, &vendorLen, deviceName, &deviceLen);
  FUZZ_CHECK(status == 0 || status == 7 || status == 271 || status == 16);
  // A name that does not fit is refused (16): its buffer keeps the empty text and the length
  // tells the room it needs.
  auto fine = [&](const char* name, u32 cap, u32 len) {
    if (cap == 0) return true;
    if (len < cap) return strnlen(name, cap) == len;
    return status == 16 && name[0] == '\0';
  };
  FUZZ_CHECK(fine(vendorName, vendorCap, vendorLen));
  FUZZ_CHECK(fine(deviceName, deviceCap, deviceLen));
  free(vendorName);
  free(deviceName);
  ListConverters(content, xSep, ySep);
  return 0;
}
