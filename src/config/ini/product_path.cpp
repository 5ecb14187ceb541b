// The path of a product's INI file: its INI directory, "/ini/" and the file name.
#include <cstring>

#include "config/ini/ini_internal.h"
#include "pyxcfl/paths.h"

namespace pyxcfl::ini {
namespace {

constexpr char kIniSubDir[] = "/ini/";
// The limit leaves out the terminating zero byte: a 240-byte directory, the 5 bytes of "/ini/" and
// a 9-byte name make 254 and pass, one more byte is refused.
constexpr std::size_t kMaxProductPathLength = 254;

}  // namespace

// The caller's path needs room for 255 bytes, and it is written only once every check has passed.
s32 ProductIniPath(u32 productID, const char* fileName, char* path) {
  if (fileName == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  char dir[kProductPathSize];
  u32 size = sizeof dir;
  if (SUPTMiscGetPathByProductIDandType(productID, SUPT_PATH_INI, dir, &size) !=
          SUPT_STATUS_SUCCESS ||
      dir[0] == '\0') {
    return SUPT_STATUS_FAILURE;
  }
  const std::size_t dirLength = std::strlen(dir);
  const std::size_t subLength = sizeof kIniSubDir - 1;
  const std::size_t nameLength = std::strlen(fileName);
  if (dirLength + subLength + nameLength > kMaxProductPathLength) {
    return SUPT_STATUS_BUFFER_TOO_SMALL;
  }
  std::memcpy(path, dir, dirLength);
  std::memcpy(path + dirLength, kIniSubDir, subLength);
  // The extra byte brings the terminator along with the name.
  std::memcpy(path + dirLength + subLength, fileName, nameLength + 1);
  return SUPT_STATUS_SUCCESS;
}

}  // namespace pyxcfl::ini
