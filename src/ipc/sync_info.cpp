// The handle record shared by all synchronisation objects, and the object names in it.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "pyxcfl/ipc.h"
#include "pyxcfl/md5.h"

namespace pyxcfl {
namespace {

// Names are stored in fixed 256-byte buffers across the suite, so no object name may be longer.
constexpr std::size_t kNameRoom = 256;
constexpr std::size_t kKeyBufferSize = 33;

// The eight-character prefix of a named kind; null for kinds that cannot be named.
const char* PrefixOf(u32 kind) {
  switch (kind) {
    case OS_OBJ_MUTEX:
      return "pksupmtx";
    case OS_OBJ_SEMAPHORE:
      return "pksupsmp";
    case OS_OBJ_SHAREDMEM:
      return "pksupshm";
    case OS_OBJ_EVENT:
      return "pksupevt";
    case OS_OBJ_RWLOCK:
      return "pksuprwl";
    case OS_OBJ_FILELOCK:
      return "pksupflk";
    default:
      return nullptr;
  }
}

// Mutexes and file locks are named by their lock file in the IPC directory.
bool NamedByLockFile(u32 kind) { return kind == OS_OBJ_MUTEX || kind == OS_OBJ_FILELOCK; }

OSSyncInfo* AllocRecord(std::size_t recordSize, std::size_t nameRoom, u32 kind) {
  if (recordSize > SIZE_MAX - nameRoom) return nullptr;
  // Zeroed, so that a kind's fields never start out as leftovers of earlier heap use.
  auto* record = static_cast<OSSyncInfo*>(std::calloc(1, recordSize + nameRoom));
  if (record != nullptr) record->objType = kind;
  return record;
}

}  // namespace
}  // namespace pyxcfl

extern "C" OSSyncInfo* OSSyncInfoAlloc(const astring* pName, u32 recordSize, u32 objType) {
  using namespace pyxcfl;
  if (recordSize < sizeof(OSSyncInfo)) return nullptr;
  if (pName == nullptr) return AllocRecord(recordSize, 0, objType);
  if (pName[0] == '\0') return nullptr;

  astring key[kKeyBufferSize];
  u32 keySize = sizeof key;
  if (SUPTMiscGetUTF8MD5KeyFromStr(pName, key, &keySize) != SUPT_STATUS_SUCCESS) return nullptr;
  std::size_t keyLen = std::strlen(key);

  const char* ipcDir = nullptr;
  std::size_t room = keyLen + 9;  // prefix, key, NUL
  if (NamedByLockFile(objType)) {
    ipcDir = p_gIPCPathName;
    if (ipcDir == nullptr) return nullptr;
    room = keyLen + std::strlen(ipcDir) + 11;  // directory, "/.", prefix, key, NUL
  }
  if (room > kNameRoom) return nullptr;
  const char* prefix = PrefixOf(objType);
  if (prefix == nullptr) return nullptr;

  OSSyncInfo* record = AllocRecord(recordSize, room, objType);
  if (record == nullptr) return nullptr;
  char* name = reinterpret_cast<char*>(record) + recordSize;
  name[0] = '\0';
  if (ipcDir != nullptr) {
    std::strcat(name, ipcDir);
    std::strcat(name, "/.");
  }
  std::strcat(name, prefix);
  std::strcat(name, key);
  record->pName = name;
  return record;
}
