// The ten languages the suite knows, as Windows-style language ids and locale names.
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

struct Language {
  const char* localeName;
  u32 langID;
};

constexpr u32 kEnglishUS = 0x409;

// Korean is 0x812 rather than the Windows LANGID 0x412: the suite's programs know it by
// this value.
constexpr Language kLanguages[] = {
    {"en_US", kEnglishUS}, {"en_GB", 0x809}, {"de", 0x407}, {"es", 0x40A},    {"fr", 0x40C},
    {"ja", 0x411},         {"ko", 0x812},    {"pt_BR", 0x416}, {"zh", 0x804}, {"zh_TW", 0x404},
};

const Language* FindByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (const Language& language : kLanguages) {
    if (std::strcmp(language.localeName, name) == 0) return &language;
  }
  return nullptr;
}

const char* NameOf(u32 langID) {
  for (const Language& language : kLanguages) {
    if (language.langID == langID) return language.localeName;
  }
  return kLanguages[0].localeName;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

u32 GetLangIDFromLocaleName(const astring* pName, s32* pStatus) {
  const pyxcfl::Language* language = pyxcfl::FindByName(pName);
  if (pStatus != nullptr) *pStatus = language != nullptr ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FAILURE;
  return language != nullptr ? language->langID : pyxcfl::kEnglishUS;
}

const astring* GetLocaleNameFromLangID(u32 langID) { return pyxcfl::NameOf(langID); }

u32 GetLocalLanguageID(void) {
  const char* lang = std::getenv("LANG");
  if (lang == nullptr) return pyxcfl::kEnglishUS;
  return GetLangIDFromLocaleName(lang, nullptr);
}

astring* GetOSLocaleName(void) { return pyxcfl::HeapCopy(pyxcfl::NameOf(GetLocalLanguageID())); }

}  // extern "C"
