// pyxcfl ipc paths | key NAME [--kind KIND] | list
//
// What the suite's programs make of an object's name: its object name, its lock file or System
// V key, and the System V objects under the key. Keys are only read from the key registry,
// through the INI readers, never registered: looking at a name must not give it a key.
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

// Shows how a name maps to the objects the suite's programs share by it. The key command derives
// the object name and prints either its lock file or its registered key with the System V objects
// under it; the list command walks the registry's two sections, and the paths command prints where
// the registry lies. Each attaches to IPC first and detaches last, with the reading in between. A
// name without a registration is an answer rather than an error, which IsMiss decides for ShowKey
// and ListRegistry.
union SemArg {
  int val;
  struct semid_ds* buf;
  unsigned short* array;
};

struct Kind {
  const char* label;
  u32 objType;
  const char* prefix;
};

// KindOfObject takes the first prefix that matches, so no prefix may begin another.
constexpr Kind kKinds[] = {
    {"mutex", OS_OBJ_MUTEX, "pksupmtx"},       {"semaphore", OS_OBJ_SEMAPHORE, "pksupsmp"},
    {"sharedmem", OS_OBJ_SHAREDMEM, "pksupshm"}, {"event", OS_OBJ_EVENT, "pksupevt"},
    {"rwlock", OS_OBJ_RWLOCK, "pksuprwl"},     {"filelock", OS_OBJ_FILELOCK, "pksupflk"},
};

const Kind* KindNamed(const std::string& label) {
  for (const Kind& kind : kKinds) {
    if (label == kind.label) return &kind;
  }
  return nullptr;
}

// The kind whose prefix starts an object name of the registry.
const char* KindOfObject(const std::string& object) {
  for (const Kind& kind : kKinds) {
    if (object.compare(0, std::strlen(kind.prefix), kind.prefix) == 0) return kind.label;
  }
  return "?";
}

bool IsLockFileKind(u32 objType) { return objType == OS_OBJ_MUTEX || objType == OS_OBJ_FILELOCK; }

// errno is read only after access has failed; ENOENT tells a registry that is not there from one
// that cannot be reached.
bool RegistryMissing() { return access(p_gIPCINIPathFileName, F_OK) != 0 && errno == ENOENT; }

// A file-not-found status counts as a miss only when the registry itself is absent, so other
// causes still reach the user as failures.
bool IsMiss(SUPT_STATUS status) {
  return status == SUPT_STATUS_SECTION_NOT_FOUND || status == SUPT_STATUS_KEY_NOT_FOUND ||
         (status == SUPT_STATUS_FILE_NOT_FOUND && RegistryMissing());
}

// A list of the registry's texts: a section's keys, each with its terminator.
std::vector<std::string> ReadKeysOf(const char* section, SUPT_STATUS* status) {
  std::vector<std::string> names;
  std::vector<char> list(4096, '\0');
  u32 size = static_cast<u32>(list.size());
  *status = ReadINIFileValue_astring(section, nullptr, list.data(), &size, nullptr, 0,
                                     p_gIPCINIPathFileName, TRUE);
  // size now holds the length needed, so one more try with that room follows; if the list has
  // grown again in between, the caller gets the status of that second try.
  if (*status == SUPT_STATUS_BUFFER_TOO_SMALL) {
    list.assign(size, '\0');
    *status = ReadINIFileValue_astring(section, nullptr, list.data(), &size, nullptr, 0,
                                       p_gIPCINIPathFileName, TRUE);
  }
  if (*status != SUPT_STATUS_SUCCESS) return names;
  // The list ends with an empty text at size - 1; an empty key inside it is an empty text too.
  for (std::size_t at = 0; at + 1 < size; at += names.back().size() + 1) {
    // The bytes a, 0, b, c, 0, 0 have size 6: names start at 0 and 2, and at 5 the loop ends
    // because 5 + 1 is not below 6. An empty key moves at on by 1.
    names.emplace_back(&list[at]);
  }
  return names;
}

std::string Hex(u32 key) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", key);
  return text;
}

// "id 32769, 1 semaphore, mode 0664, owner 0:0, values 1", or why there is none.
std::string DescribeSet(u32 key) {
  // A count and flags of 0, without IPC_CREAT, only look up an existing set, so showing a key
  // never makes one.
  const int id = semget(static_cast<key_t>(key), 0, 0);
  if (id < 0) return errno == ENOENT ? "none under the key" : std::string("? (") + std::strerror(errno) + ")";
  struct semid_ds st;
  SemArg arg;
  arg.buf = &st;
  // IPC_STAT needs read permission on the set, so a set can be found and still not be described;
  // its id is then shown with the error.
  if (semctl(id, 0, IPC_STAT, arg) != 0) {
    return "id " + std::to_string(id) + " (" + std::strerror(errno) + ")";
  }
  char text[128];
  std::snprintf(text, sizeof text, "id %d, %lu semaphore%s, mode %04o, owner %u:%u, values", id,
                static_cast<unsigned long>(st.sem_nsems), st.sem_nsems == 1 ? "" : "s",
                static_cast<unsigned>(st.sem_perm.mode & 0777),
                static_cast<unsigned>(st.sem_perm.uid), static_cast<unsigned>(st.sem_perm.gid));
  std::string described = text;
  // The values are read one by one, so on a busy set they need not belong to the same moment.
  for (unsigned long n = 0; n < st.sem_nsems; ++n) {
    described += ' ';
    described += std::to_string(semctl(id, static_cast<int>(n), GETVAL));
  }
  return described;
}

// "id 5, 4096 bytes, mode 0664, owner 0:0, 2 attached", or why there is none.
std::string DescribeSegment(u32 key) {
  // As with semget, a size and flags of 0 only look up, and a segment of any size matches.
  const int id = shmget(static_cast<key_t>(key), 0, 0);
  if (id < 0) return errno == ENOENT ? "none under the key" : std::string("? (") + std::strerror(errno) + ")";
  struct shmid_ds st;
  if (shmctl(id, IPC_STAT, &st) != 0) return "id " + std::to_string(id) + " (" + std::strerror(errno) + ")";
  char text[128];
  std::snprintf(text, sizeof text, "id %d, %lu bytes, mode %04o, owner %u:%u, %lu attached", id,
                static_cast<unsigned long>(st.shm_segsz),
                static_cast<unsigned>(st.shm_perm.mode & 0777),
                static_cast<unsigned>(st.shm_perm.uid), static_cast<unsigned>(st.shm_perm.gid),
                static_cast<unsigned long>(st.shm_nattch));
  return text;
}

int ShowLockFile(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) {
    std::printf("lock file: %s (not made yet)\n", path);
  } else {
    // The mask 07777 keeps the set-id and sticky bits as well, which the 0777 used for the IPC
    // objects leaves out.
    std::printf("lock file: %s (mode %04o)\n", path, static_cast<unsigned>(st.st_mode & 07777));
  }
  return 0;
}

int ShowKey(const Kind& kind, const char* object) {
  u32 key = 0;
  SUPT_STATUS status = ReadRegisteredKey(object, &key);
  // A name that no program has registered is a valid answer, so the exit status stays 0.
  if (IsMiss(status)) {
    std::printf("key:       not registered (no program has made the object yet)\n");
    return 0;
  }
  if (status != SUPT_STATUS_SUCCESS) return Fail(status, std::string("key registry ") + p_gIPCINIPathFileName);
  std::printf("key:       %u (%s)\n", key, Hex(key).c_str());
  std::printf("set:       %s\n", DescribeSet(key).c_str());
  // Semaphore sets and shared memory have separate key spaces, so one key can name both; only this
  // kind prints its segment as well.
  if (kind.objType == OS_OBJ_SHAREDMEM) std::printf("segment:   %s\n", DescribeSegment(key).c_str());
  return 0;
}

int ShowName(const Options& options, const std::string& name, const Kind& kind) {
  int failed = AttachIpc(options);
  if (failed != 0) return failed;
  // The record serves only for its pName, so it must live until the printing below is done.
  OSSyncInfo* record = OSSyncInfoAlloc(name.c_str(), sizeof(OSSyncInfo), kind.objType);
  int result = 0;
  if (record == nullptr) {
    result = Fail(SUPT_STATUS_INVALID_ARGUMENT, "no object name for '" + name + "'");
  } else {
    std::printf("name:      %s\nkind:      %s\n", name.c_str(), kind.label);
    if (IsLockFileKind(kind.objType)) {
      result = ShowLockFile(record->pName);
    } else {
      std::printf("object:    %s\n", record->pName);
      result = ShowKey(kind, record->pName);
    }
    std::free(record);
  }
  DetachIpc();
  return result;
}

// 0 is a valid id; a failed lookup gives -1.
std::string IdOrDash(int id) { return id >= 0 ? std::to_string(id) : "-"; }

void PrintRow(const std::string& key, const std::string& object) {
  // The key column shows the registry's text as it is, while the lookups and the hex column use
  // the number: 255 is shown as 0x000000ff.
  u32 number = static_cast<u32>(std::strtoul(key.c_str(), nullptr, 10));
  const int semID = semget(static_cast<key_t>(number), 0, 0);
  const int shmID = shmget(static_cast<key_t>(number), 0, 0);
  std::printf("%-10s %-10s %-10s %-10s %-10s %s\n", key.c_str(), Hex(number).c_str(),
              KindOfObject(object), IdOrDash(semID).c_str(), IdOrDash(shmID).c_str(),
              object.c_str());
}

// Every name with its key, then numbers whose name does not lead back to them (a registration
// cut off after its number was written), like ipcs lists its objects.
int ListRegistry() {
  SUPT_STATUS status = SUPT_STATUS_SUCCESS;
  std::vector<std::string> objects = ReadKeysOf(IPC_KEY_NAME_SECTION, &status);
  // A miss leaves the list empty and goes on, so an absent registry prints just the heading line.
  if (!IsMiss(status) && status != SUPT_STATUS_SUCCESS) return Fail(status, std::string("key registry ") + p_gIPCINIPathFileName);
  std::vector<std::string> numbers = ReadKeysOf(IPC_KEY_NUMBER_SECTION, &status);
  if (!IsMiss(status) && status != SUPT_STATUS_SUCCESS) return Fail(status, std::string("key registry ") + p_gIPCINIPathFileName);
  std::printf("%-10s %-10s %-10s %-10s %-10s %s\n", "KEY", "HEX", "KIND", "SEMID", "SHMID", "OBJECT");
  // Keyed by decimal text, as the number section's keys are text: a number counts as listed only
  // if it is spelled as std::to_string spells it.
  std::map<std::string, bool> listed;
  for (const std::string& object : objects) {
    u32 key = 0;
    status = ReadRegisteredKey(object.c_str(), &key);
    if (status != SUPT_STATUS_SUCCESS) return Fail(status, "key of " + object);
    PrintRow(std::to_string(key), object);
    listed[std::to_string(key)] = true;
  }
  for (const std::string& number : numbers) {
    if (listed.count(number) != 0) continue;
    std::vector<char> object(256, '\0');
    u32 size = static_cast<u32>(object.size());
    ReadINIFileValue_astring(IPC_KEY_NUMBER_SECTION, number.c_str(), object.data(), &size, nullptr, 0,
                             p_gIPCINIPathFileName, TRUE);
    PrintRow(number, std::string(object.data()) + " (number only)");
  }
  return 0;
}

}  // namespace

int RunIpcKey(const Options& options, const Args& args) {
  constexpr char kTakes[] = "ipc key takes NAME [--kind mutex|semaphore|sharedmem|event|filelock]";
  if (args.size() != 1 && args.size() != 3) return Usage(kTakes);
  const Kind* kind = KindNamed("semaphore");
  if (args.size() == 3) {
    kind = args[1] == "--kind" ? KindNamed(args[2]) : nullptr;
    // kKinds knows rwlock, so the list can label such names, but this command refuses it.
    if (kind == nullptr || kind->objType == OS_OBJ_RWLOCK) return Usage(kTakes);
  }
  return ShowName(options, args[0], *kind);
}

int RunIpcList(const Options& options, const Args& args) {
  if (!args.empty()) return Usage("ipc list takes no arguments");
  int failed = AttachIpc(options);
  if (failed != 0) return failed;
  int result = ListRegistry();
  DetachIpc();
  return result;
}

int RunIpcPaths(const Options& options, const Args& args) {
  if (!args.empty()) return Usage("ipc paths takes no arguments");
  int failed = AttachIpc(options);
  if (failed != 0) return failed;
  std::printf("IPC directory: %s\n", p_gIPCPathName);
  std::printf("key registry: %s\n", p_gIPCINIPathFileName);
  std::printf("key registry lock name: %s\n", p_gIPCINISemLockName);
  DetachIpc();
  return 0;
}

// *key is meaningful only on success. To semget and shmget 0 is IPC_PRIVATE, which never finds an
// existing object, so a key of 0 comes back as a read failure; ShowKey and ListRegistry then stop
// with an error instead of looking it up.
SUPT_STATUS ReadRegisteredKey(const char* objectName, u32* key) {
  u32 size = sizeof *key;
  SUPT_STATUS status = ReadINIFileValue_u32(IPC_KEY_NAME_SECTION, objectName, key, &size, nullptr,
                                            0, p_gIPCINIPathFileName, TRUE);
  // The library reads a stored text that is no number as 0, which is no key.
  if (status == SUPT_STATUS_SUCCESS && *key == 0) return SUPT_STATUS_READ_FAILED;
  return status;
}

}  // namespace pyxcfl_tool
