// The object key registry: an INI file in the IPC directory that maps object names to the
// System V keys of their semaphore sets and segments, and the keys back to the names.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "config/ini/ini_internal.h"
#include "pyxcfl/filelock.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/xlt.h"

namespace pyxcfl {
namespace {

constexpr u32 kFirstKey = 300001;
// Room of a key's decimal text.
constexpr u32 kKeyTextSize = 17;
// The key list is asked for with this much room first and grown to the size it reports.
constexpr u32 kFirstListSize = 4;

// Holds the registry's own file lock for a scope: exclusive, or shared when this process may
// only read the lock file.
class RegistryHold {
 public:
  RegistryHold() : lock_(SUPTMiscFileLockCreate(p_gIPCINISemLockName)) {
    if (lock_ == nullptr) return;
    held_ = SUPTMiscFileLock(lock_, OS_FILELOCK_EXCLUSIVE, TRUE) == SUPT_STATUS_SUCCESS ||
            SUPTMiscFileLock(lock_, OS_FILELOCK_SHARED, TRUE) == SUPT_STATUS_SUCCESS;
  }
  ~RegistryHold() {
    if (held_) SUPTMiscFileUnLock(lock_);
    if (lock_ != nullptr) SUPTMiscFileLockDestroy(lock_);
  }
  RegistryHold(const RegistryHold&) = delete;
  RegistryHold& operator=(const RegistryHold&) = delete;

  bool held() const { return held_; }

 private:
  void* lock_;
  bool held_ = false;
};

s32 ReadRegisteredKey(const astring* name, u32* key) {
  u32 size = sizeof *key;
  return ReadINIFileValue_u32(IPC_KEY_NAME_SECTION, name, key, &size, nullptr, 0,
                              p_gIPCINIPathFileName, TRUE);
}

// The keys of the numeric section as a list of texts and the list's size; grown once to the
// size reported.
s32 ReadKeyList(MallocPtr<char>* list, u32* listSize) {
  u32 capacity = kFirstListSize;
  for (int attempt = 0; attempt < 2; ++attempt) {
    list->reset(static_cast<char*>(std::malloc(capacity)));
    if (!*list) return SUPT_STATUS_NO_MEMORY;
    *listSize = capacity;
    s32 status = ReadINIFileValue_astring(IPC_KEY_NUMBER_SECTION, nullptr, list->get(), listSize,
                                          nullptr, 0, p_gIPCINIPathFileName, TRUE);
    if (status != SUPT_STATUS_BUFFER_TOO_SMALL) return status;
    capacity = *listSize;
  }
  return SUPT_STATUS_BUFFER_TOO_SMALL;
}

// One above the largest key of the list (and at least one above the first key); 0 when the
// keys are used up. The list is walked to its reported size: an empty key (a line "=name")
// is an empty text inside it, and stopping there would hide the keys behind it.
u32 NextKeyAfter(char* list, u32 listSize) {
  u32 largest = kFirstKey;
  char* end = list + listSize - 1;  // the list's closing empty text
  for (char* text = list; text < end; text += std::strlen(text) + 1) {
    u32 key = 0;
    u32 size = sizeof key;
    if (XLTUTF8ToTypeValue(text, &key, &size, XLT_TYPE_U32) == SUPT_STATUS_SUCCESS &&
        key > largest) {
      largest = key;
    }
  }
  return largest + 1;
}

// Only a name the registry does not hold gets a new key. A lookup that failed for another
// reason (no memory, a read error) says nothing about the name, and a name that has a key must
// never be given a second one: processes that looked it up before would use the old key.
bool NameIsUnregistered(s32 nameStatus) {
  return nameStatus == SUPT_STATUS_KEY_NOT_FOUND || nameStatus == SUPT_STATUS_SECTION_NOT_FOUND ||
         nameStatus == SUPT_STATUS_FILE_OPEN_FAILED || nameStatus == SUPT_STATUS_FILE_NOT_FOUND;
}

bool Absent(const char* path) {
  struct stat st;
  return ::lstat(path, &st) != 0 && errno == ENOENT;
}

// A registry that cannot be opened is a new one only when there is no file, nor a backup that a
// cut-off rewrite left and that could not be moved back yet. One that exists but cannot be
// opened now (no descriptor left, no permission) holds keys that a count started afresh would
// give to a second name.
bool RegistryIsMissing() {
  MallocPtr<char> backup(GetBackupPathFileName(p_gIPCINIPathFileName));
  if (!backup || !Absent(p_gIPCINIPathFileName)) return false;
  return backup.get()[0] == '\0' || Absent(backup.get());
}

// The registry lies in a directory that other users may be able to write: anything but a
// regular file under its name (a link to a file elsewhere, a FIFO that would keep the reader
// waiting with the lock held) is neither read nor written. A missing registry is made by the
// first write.
bool RegistryNameUsable() {
  struct stat st;
  return ::lstat(p_gIPCINIPathFileName, &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

// The key a new name gets, or 0 when the registry cannot tell it.
u32 NewKey(s32 nameStatus) {
  if (nameStatus == SUPT_STATUS_FILE_OPEN_FAILED || nameStatus == SUPT_STATUS_FILE_NOT_FOUND) {
    return RegistryIsMissing() ? kFirstKey : 0;
  }
  MallocPtr<char> list;
  u32 listSize = 0;
  s32 status = ReadKeyList(&list, &listSize);
  if (status == SUPT_STATUS_SECTION_NOT_FOUND || status == SUPT_STATUS_KEY_NOT_FOUND) {
    return kFirstKey;
  }
  if (status != SUPT_STATUS_SUCCESS || listSize == 0) return 0;
  // A list of nothing but empty keys gives one above the first key, as an empty list does.
  return NextKeyAfter(list.get(), listSize);
}

// The number is written first: a key in the numeric section is taken for good, so a name whose
// second write fails leaves a key unused but never one that a later name would get again.
bool RegisterName(const astring* name, u32 key) {
  astring keyText[kKeyTextSize];
  u32 textSize = sizeof keyText;
  if (XLTTypeValueToUTF8(&key, sizeof key, keyText, &textSize, XLT_TYPE_U32) !=
      SUPT_STATUS_SUCCESS) {
    return false;
  }
  const u32 nameSize = static_cast<u32>(std::strlen(name) + 1);
  return WriteINIFileValue_astring(IPC_KEY_NUMBER_SECTION, keyText, name, nameSize,
                                   p_gIPCINIPathFileName, TRUE) == SUPT_STATUS_SUCCESS &&
         WriteINIFileValue_u32(IPC_KEY_NAME_SECTION, name, &key, sizeof key,
                               p_gIPCINIPathFileName, TRUE) == SUPT_STATUS_SUCCESS;
}

}  // namespace
}  // namespace pyxcfl

extern "C" u32 GetUniqueKeyFromStr(const astring* pName) {
  using namespace pyxcfl;
  if (pName == nullptr || pName[0] == '\0' || p_gIPCINIPathFileName == nullptr) return 0;
  // A name the registry cannot hold as a key would take a number for good at every call and
  // still get no key: such a name is refused before anything is written.
  if (ini::CheckEntryTexts(nullptr, pName, pName) != SUPT_STATUS_SUCCESS) return 0;
  RegistryHold hold;
  if (!hold.held() || !RegistryNameUsable()) return 0;
  u32 key = 0;
  s32 status = ReadRegisteredKey(pName, &key);
  if (status == SUPT_STATUS_SUCCESS) return key;
  if (!NameIsUnregistered(status)) return 0;
  key = NewKey(status);
  if (key == 0 || !RegisterName(pName, key)) return 0;
  return key;
}
