/*
 * Gives fuzz targets a scratch directory, file helpers and a library attached to its own registry.
 * PrivateDir makes the directory on first use and registers its removal at exit; AttachPrivateHost
 * builds its tree and registry file inside it before attaching. Setup failures abort the process,
 * while a failed check prints its condition and traps. The lazily set pointers have no lock, so
 * first calls belong on one thread.
 */
#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pyxcfl/filelock.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/paths.h"
#include "pyxcfl/ipc.h"
#include "pyxcfl/registry.h"

namespace fuzz {

void CheckFailed(const char* what, const char* file, int line) {
  fprintf(stderr, "==fuzz== check failed: %s (%s:%d)\n", what, file, line);
  __builtin_trap();
}

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

std::string* g_dir = nullptr;

// FTW_DEPTH visits a directory after its content, since remove needs it empty; FTW_PHYS keeps the
// walk from following symbolic links out of the tree.
void RemovePrivateDir() {
  if (g_dir != nullptr) nftw(g_dir->c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string& PrivateDir() {
  if (g_dir == nullptr) {
    struct stat st;
    const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : nullptr;
    if (base == nullptr) base = getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp";
    std::string pattern = std::string(base) + "/pyxcfl-fuzz-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      perror("mkdtemp");
      abort();
    }
    g_dir = new std::string(pattern);
    atexit(RemovePrivateDir);
  }
  return *g_dir;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  // fclose is checked too, because buffered bytes may fail only when flushed. A size of 0 leaves
  // an empty file.
  if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
    perror(path.c_str());
    abort();
  }
}

std::string ReadFile(const std::string& path, bool* exists) {
  std::string content;
  FILE* f = fopen(path.c_str(), "rb");
  if (exists != nullptr) *exists = f != nullptr;
  if (f == nullptr) return content;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  fclose(f);
  return content;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  // readdir gives no fixed order; sorting makes results comparable between runs.
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

const std::string& AttachPrivateHost() {
  static std::string* ipc = nullptr;
  if (ipc != nullptr) return *ipc;
  const std::string var = PrivateDir() + "/var";
  ipc = new std::string(var + "/.ipc");
  if (mkdir(var.c_str(), 0755) != 0 || mkdir(ipc->c_str(), 0755) != 0) {
    perror("mkdir");
    abort();
  }
  // The log directory of the suite's event logs (product 35) lies here too.
  const std::string logs = PrivateDir() + "/logs";
  if (mkdir(logs.c_str(), 0755) != 0 || mkdir((logs + "/log").c_str(), 0755) != 0) {
    perror("mkdir");
    abort();
  }
  static std::string registry = PrivateDir() + "/ztreg.cfg";
  const std::string lines = "basekit.vardatapath=" + var + "\nProbeworks.logpath=" + logs + "\n";
  WriteFile(registry, lines.data(), lines.size());
  // The library gets bare pointers into registry, which is static so that they outlive this call.
  p_gZTRegPFNames[0] = p_gZTRegPFNames[1] = registry.c_str();
  // The || chain runs left to right and stops at the first failure; OSSuptAttach comes first
  // because the later attaches depend on it.
  if (OSSuptAttach() != TRUE || OSSyncInfoAttach() != TRUE || InstallPathCacheAttach() != TRUE ||
      OSFileLogMaxSizeRBTAttach() != TRUE || IPSuptAttach() != TRUE) {
    fprintf(stderr, "cannot attach the private host\n");
    abort();
  }
  return *ipc;
}

bool FileLockIsFree(const std::string& path) {
  void* lock = SUPTMiscFileLockCreate(path.c_str());
  // A lock object that cannot be created also counts as not free.
  if (lock == nullptr) return false;
  const bool taken = SUPTMiscFileLock(lock, 2, FALSE) == 0;
  if (taken) SUPTMiscFileUnLock(lock);
  SUPTMiscFileLockDestroy(lock);
  return taken;
}

}  // namespace fuzz
