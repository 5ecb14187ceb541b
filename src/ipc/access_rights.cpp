// The access-rights word of objects that make files or IPC objects, as a permission mode.
#include "pyxcfl/mutex.h"

namespace pyxcfl {
namespace {

constexpr u32 kDefaultRights = 0xFFFFFFFFu;
constexpr u32 kDefaultMode = 0664;
constexpr u32 kNoRightsMode = 0600;

constexpr u32 kRightAll = 0x01;
constexpr u32 kRightRead = 0x02;
constexpr u32 kRightWrite = 0x04;
constexpr u32 kRightExecute = 0x08;

// The rwx digit of one class's byte.
u32 ClassMode(u32 rightsByte) {
  if ((rightsByte & kRightAll) != 0) return 07;
  u32 mode = 0;
  if ((rightsByte & kRightRead) != 0) mode |= 04;
  if ((rightsByte & kRightWrite) != 0) mode |= 02;
  if ((rightsByte & kRightExecute) != 0) mode |= 01;
  return mode;
}

}  // namespace
}  // namespace pyxcfl

extern "C" u32 OSAccessRightsToFileMode(u32 rights) {
  using namespace pyxcfl;
  if (rights == kDefaultRights) return kDefaultMode;
  if (rights == 0) return kNoRightsMode;
  u32 owner = ClassMode((rights >> 24) & 0xFF);
  u32 group = ClassMode((rights >> 16) & 0xFF);
  u32 others = ClassMode((rights >> 8) & 0xFF);
  return (owner << 6) | (group << 3) | others;
}
