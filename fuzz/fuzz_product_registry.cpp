// The product registry reader on arbitrary files, against a plain model of its key=value
// rules, and the IPC directory set-up that reads its directory from such a file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/ipc.h"
#include "pyxcfl/registry.h"
#include "support.h"

namespace {

std::string g_path;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The first line whose key is the key sought gives its trimmed value.
bool ModelLookup(const std::string& content, const std::string& key, std::string* value) {
  if (content.empty()) return false;
  FILE* f = fmemopen(const_cast<char*>(content.data()), content.size(), "r");
  char line[8451];
  bool found = false;
  while (!found && fgets(line, sizeof line, f) != nullptr) {
    const char* p = line;
    while (Blank(*p)) ++p;
    if (*p == ';' || *p == '#') continue;
    const char* eq = strchr(p, '=');
    if (eq == nullptr || std::string(p, static_cast<size_t>(eq - p)) != key) continue;
    const char* v = eq + 1;
    while (Blank(*v)) ++v;
    std::string text(v);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    while (!text.empty() && Blank(text.back())) text.pop_back();
    *value = text;
    found = true;
  }
  fclose(f);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = fuzz::PrivateDir() + "/ztreg.cfg";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string key(in.ConsumeRandomLengthString(40).c_str());
  const bool withDefault = in.ConsumeBool();
  const bool attach = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  const std::string content = in.ConsumeRemainingBytesAsString();
  fuzz::WriteFile(g_path, content.data(), content.size());

  char* value = SUPTMiscIPCGetConfigUTF8Value(g_path.c_str(), key.c_str(), withDefault ? "dflt" : nullptr);
  if (content.find('\0') == std::string::npos) {
    std::string expected;
    if (ModelLookup(content, key, &expected)) {
      FUZZ_CHECK(value != nullptr && expected == value);
    } else if (withDefault) {
      FUZZ_CHECK(value != nullptr && strcmp(value, "dflt") == 0);
    } else {
      FUZZ_CHECK(value == nullptr);
    }
  }
  free(value);

  if (attach) {
    // The IPC directory and key registry paths come from the file; whatever it says, the
    // set-up either succeeds with paths of its own or fails, and detaches cleanly.
    const char* saved = p_gZTRegPathFileName;
    p_gZTRegPathFileName = g_path.c_str();
    if (OSSyncInfoAttach() == TRUE) {
      FUZZ_CHECK(p_gIPCPathName != nullptr && p_gIPCINIPathFileName != nullptr);
    }
    OSSyncInfoDetach();
    p_gZTRegPathFileName = saved;
  }
  return 0;
}
