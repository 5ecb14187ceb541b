// A file looked for in the directory of the locale's language and country, then of its
// language, then in the directory common to every locale.
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "common/heap.h"
#include "pyxcfl/paths.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

constexpr std::size_t kPathBytes = 256;
constexpr std::size_t kMaxLocaleLen = 8;

// Joins the parts with '/' into buf. False when the path does not fit: a candidate cut short
// would name some other file.
bool JoinPath(char (&buf)[kPathBytes], std::initializer_list<std::string_view> parts) {
  std::size_t len = 0;
  bool first = true;
  for (std::string_view part : parts) {
    std::size_t need = (first ? 0 : 1) + part.size();
    if (need >= kPathBytes - len) return false;
    if (!first) buf[len++] = '/';
    first = false;
    std::memcpy(buf + len, part.data(), part.size());
    len += part.size();
  }
  buf[len] = '\0';
  return true;
}

// base/dir/locale/subdir/file; without a subdir (null) its level is left out.
bool JoinCandidate(char (&buf)[kPathBytes], const char* base, const char* dir,
                   std::string_view locale, const char* subDir, const char* file) {
  if (subDir == nullptr) return JoinPath(buf, {base, dir, locale, file});
  return JoinPath(buf, {base, dir, locale, subDir, file});
}

bool JoinCommonCandidate(char (&buf)[kPathBytes], const char* base, const char* dir,
                         const char* subDir, const char* file) {
  if (subDir == nullptr) return JoinPath(buf, {base, dir, file});
  return JoinPath(buf, {base, dir, subDir, file});
}

// The caller's locale, or the process's; false when it is longer than a locale name can be.
bool CopyLocale(const astring* pLocale, char (&locale)[kMaxLocaleLen + 1]) {
  MallocPtr<char> osLocale(pLocale == nullptr ? GetOSLocaleName() : nullptr);
  const char* name = pLocale != nullptr ? pLocale : osLocale.get();
  if (name == nullptr || std::strlen(name) > kMaxLocaleLen) return false;
  std::strcpy(locale, name);
  return true;
}

bool Exists(const char* path) { return ::access(path, F_OK) == 0; }

}  // namespace
}  // namespace pyxcfl

extern "C" astring* GetLocalizedPathFileName(const astring* pBase, const astring* pDir,
                                             const astring* pLocale, const astring* pSubDir,
                                             const astring* pFileName) {
  using namespace pyxcfl;
  if (pDir == nullptr || pFileName == nullptr) return nullptr;
  char locale[kMaxLocaleLen + 1];
  if (!CopyLocale(pLocale, locale)) return nullptr;
  const char* base = pBase != nullptr ? pBase : ".";
  char* underscore = std::strchr(locale, '_');
  if (underscore != nullptr) *underscore = '/';
  const std::string_view languageAndCountry = locale;
  const std::string_view language(locale, underscore != nullptr
                                              ? static_cast<std::size_t>(underscore - locale)
                                              : languageAndCountry.size());

  char path[kPathBytes];
  if (JoinCandidate(path, base, pDir, languageAndCountry, pSubDir, pFileName) && Exists(path)) {
    return HeapCopy(path);
  }
  if (underscore != nullptr && JoinCandidate(path, base, pDir, language, pSubDir, pFileName) &&
      Exists(path)) {
    return HeapCopy(path);
  }
  if (JoinCommonCandidate(path, base, pDir, pSubDir, pFileName) && Exists(path)) {
    return HeapCopy(path);
  }
  return nullptr;
}
