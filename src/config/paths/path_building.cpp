// Paths built on a product's directory: a file name under it, and texts that name the
// suite's install directory by a token.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "config/paths/paths_internal.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

constexpr char kInstallPathToken[] = "@ztinstallpath@";
// Without the terminator, 15 characters.
constexpr std::size_t kTokenLen = sizeof(kInstallPathToken) - 1;
constexpr u32 kPathBytes = 256;

char* Append(char* end, const char* text, std::size_t len) {
  std::memcpy(end, text, len);
  return end + len;
}

}  // namespace
}  // namespace pyxcfl

// Returns a malloc'ed path that the caller frees, or null on any failure.
extern "C" astring* MakePathFileNameByPIDAndType(u32 productID, u32 pathType,
                                                 const astring* pSubDir, const astring* pFileName) {
  using namespace pyxcfl;
  if (pFileName == nullptr) return nullptr;
  u32 dirSize = 0;
  s32 query = SUPTMiscGetPathByProductIDandType(productID, pathType, nullptr, &dirSize);
  // A capacity of 0 normally yields SUPT_STATUS_BUFFER_TOO_SMALL along with the size, so that
  // status counts as an answer here.
  if (query != SUPT_STATUS_BUFFER_TOO_SMALL && query != SUPT_STATUS_SUCCESS) return nullptr;
  std::size_t subLen = pSubDir != nullptr ? std::strlen(pSubDir) : 0;
  std::size_t fileLen = std::strlen(pFileName);
  // Keeps the sum below from wrapping round to a small allocation.
  if (subLen >= SIZE_MAX / 4 || fileLen >= SIZE_MAX / 4) return nullptr;
  // dirSize already counts a terminator. "/opt/a" with "ini" and "x.ini" gives 7 + 4 + 5 + 2 = 18,
  // one more than the 17 bytes used.
  std::size_t total = dirSize + (subLen != 0 ? subLen + 1 : 0) + fileLen + 2;
  MallocPtr<char> path(static_cast<char*>(std::malloc(total)));
  if (!path) return nullptr;
  // Fetched with the size just measured: a directory that grew in a rebuild meanwhile is
  // refused rather than written past the room left for the names after it.
  u32 size = dirSize;
  if (SUPTMiscGetPathByProductIDandType(productID, pathType, path.get(), &size) !=
      SUPT_STATUS_SUCCESS) {
    return nullptr;
  }
  char* end = path.get() + std::strlen(path.get());
  // An empty subdirectory is treated like a null one, which avoids a doubled separator.
  if (subLen != 0) {
    end = Append(end, "/", 1);
    end = Append(end, pSubDir, subLen);
  }
  end = Append(end, "/", 1);
  end = Append(end, pFileName, fileLen);
  *end = '\0';
  return path.release();
}

extern "C" s32 SUPTMiscExpandZtInstallPathString(const astring* pText, astring* pOut, u32* pSize) {
  using namespace pyxcfl;
  if (pSize == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  if (pText == nullptr) {
    *pSize = 0;
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  const std::size_t textLen = std::strlen(pText);
  // The longest text accepted has 254 bytes.
  if (textLen >= kPathBytes - 1) {
    *pSize = 0;
    return SUPT_STATUS_FAILURE;
  }
  // Only the first token found is replaced; later ones are copied as they stand.
  const char* token = UTF8Strstri(pText, kInstallPathToken);
  char installPath[kPathBytes];
  std::size_t pathLen = 0;
  if (token != nullptr) {
    u32 pathSize = kPathBytes;
    s32 status = SUPTMiscGetPathByProductIDandType(kSuiteProductID, SUPT_PATH_INSTALL, installPath,
                                                   &pathSize);
    if (status != SUPT_STATUS_SUCCESS) {
      *pSize = 0;
      return status;
    }
    pathLen = std::strlen(installPath);
  }
  // The path length is added before the token's is taken away, so the unsigned sum cannot dip
  // below zero. "@ztinstallpath@/ini" with "/opt/a" gives 19 + 1 + 6 - 15 = 11.
  const std::size_t size = token != nullptr ? textLen + 1 + pathLen - kTokenLen : textLen + 1;
  // Capacity is tested before pOut, so a null pOut with capacity 0 learns the size needed,
  // terminator included.
  if (size > *pSize) {
    *pSize = static_cast<u32>(size);
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  // With enough capacity a null pOut is an error and reports size 0, unlike in
  // InstallPathCacheLookup.
  if (pOut == nullptr) {
    *pSize = 0;
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  if (token == nullptr) {
    std::memcpy(pOut, pText, size);
  } else {
    const std::size_t head = static_cast<std::size_t>(token - pText);
    char* end = Append(pOut, pText, head);
    end = Append(end, installPath, pathLen);
    // Copies the rest of the text after the token together with its terminator.
    std::strcpy(end, token + kTokenLen);
  }
  *pSize = static_cast<u32>(size);
  return SUPT_STATUS_SUCCESS;
}
