// The object key registry over arbitrary registry files: lookups and registrations of object
// names. Checked: a name that got a key gets the same key when asked again, a second new name
// never gets the first one's key, and no call leaves the registry's locks held.
#include <cstdio>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/ipc.h"
#include "support.h"

namespace {

// An object name as the library makes them: a kind prefix and 32 hex digits.
std::string ObjectName(FuzzedDataProvider& in) {
  static const char* const kPrefixes[] = {"pksupsmp", "pksupshm", "pksupevt"};
  std::string name = kPrefixes[in.ConsumeIntegralInRange<int>(0, 2)];
  const std::string bytes = in.ConsumeBytesAsString(16);
  char hex[3];
  for (size_t i = 0; i < 16; ++i) {
    snprintf(hex, sizeof hex, "%02x", i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    name += hex;
  }
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::AttachPrivateHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string first = ObjectName(in);
  const std::string second = ObjectName(in);
  const std::string content = in.ConsumeRemainingBytesAsString();
  const std::string registry = p_gIPCINIPathFileName;
  fuzz::RemoveFile(registry.substr(0, registry.rfind('.')) + ".bak");
  fuzz::WriteFile(registry, content.data(), content.size());

  const u32 key = GetUniqueKeyFromStr(first.c_str());
  if (key != 0) {
    FUZZ_CHECK(GetUniqueKeyFromStr(first.c_str()) == key);
    const u32 other = GetUniqueKeyFromStr(second.c_str());
    if (other != 0 && second != first && content.find(second) == std::string::npos) {
      if (other == key) {
        fprintf(stderr, "%s and %s both got key %u; registry now:\n%s\n", first.c_str(),
                second.c_str(), key, fuzz::ReadFile(registry).c_str());
      }
      FUZZ_CHECK(other != key);
    }
  }
  FUZZ_CHECK(fuzz::FileLockIsFree(p_gIPCINISemLockName));
  FUZZ_CHECK(fuzz::FileLockIsFree(registry));
  return 0;
}
