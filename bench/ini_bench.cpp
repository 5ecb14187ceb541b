// INI files of 1,000 lines (ten sections of 99 keys): reading the file's last key with
// ReadINIFileValue_astring against GLib's GKeyFile loading the file and getting the key, and
// replacing that key with WriteINIFileValue_astring against GKeyFile loading, setting and
// saving the file.
//
// Both writers are durable in the same way: GLib's save puts the new file on disk before its
// rename (fsync), and the peer here adds the fsync of the directory after it that the
// library's rewrite ends with. The _Disk benchmarks write to a directory on disk (/tmp), the
// _Tmpfs ones to /dev/shm, where fsync costs nothing: the figure without the fsync calls.
//
// Run: pyxcfl_bench --benchmark_filter=Ini --benchmark_repetitions=5
//      --benchmark_report_aggregates_only=true (compare the medians).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_host.h"
#include "pyxcfl/ini.h"

namespace {

using pyxcfl_bench::Host;

constexpr int kSections = 10;
constexpr int kKeysPerSection = 99;
const char kLastSection[] = "section9";
const char kLastKey[] = "key98";

std::string Content() {
  std::string content;
  for (int s = 0; s < kSections; ++s) {
    content += "[section" + std::to_string(s) + "]\n";
    for (int k = 0; k < kKeysPerSection; ++k) {
      content += "key" + std::to_string(k) + "=value of key " + std::to_string(k) + " in " +
                 std::to_string(s) + "\n";
    }
  }
  return content;
}

bool Spill(const std::string& path, const std::string& content) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
  return std::fclose(out) == 0 && written;
}

// A directory on tmpfs for the whole run, removed at exit.
class TmpfsDir {
 public:
  TmpfsDir() {
    char dir[] = "/dev/shm/pyxcfl-bench.XXXXXX";
    if (mkdtemp(dir) != nullptr) path_ = dir;
  }
  ~TmpfsDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string FileIn(bool tmpfs, const char* name) {
  static const TmpfsDir tmpfsDir;
  if (!tmpfs) return Host().File(name);
  return tmpfsDir.path().empty() ? std::string() : tmpfsDir.path() + "/" + name;
}

// A fresh 1,000-line file for one benchmark; empty when it cannot be had.
std::string PrepareFile(benchmark::State& state, bool tmpfs, const char* name) {
  std::string path = FileIn(tmpfs, name);
  if (!Host().attached() || path.empty() || !Spill(path, Content())) {
    state.SkipWithError("no host directory or file");
    return {};
  }
  return path;
}

bool SyncDirectoryOf(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

void BM_IniReadLastKey_Library(benchmark::State& state) {
  std::string path = PrepareFile(state, false, "read-library.ini");
  if (path.empty()) return;
  char value[8193];
  for (auto _ : state) {
    u32 size = sizeof value;
    s32 status = ReadINIFileValue_astring(kLastSection, kLastKey, value, &size, nullptr, 0,
                                          path.c_str(), TRUE);
    if (status != SUPT_STATUS_SUCCESS) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_IniReadLastKey_Library);

void BM_IniReadLastKey_GKeyFile(benchmark::State& state) {
  std::string path = PrepareFile(state, false, "read-glib.ini");
  if (path.empty()) return;
  for (auto _ : state) {
    GKeyFile* file = g_key_file_new();
    gchar* value = nullptr;
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
      value = g_key_file_get_value(file, kLastSection, kLastKey, nullptr);
    }
    if (value == nullptr) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(value);
    g_free(value);
    g_key_file_free(file);
  }
}
BENCHMARK(BM_IniReadLastKey_GKeyFile);

// Two values in turn, so that every write changes the file.
const char* NextValue(std::size_t round) { return round % 2 == 0 ? "first new value" : "second"; }

void LibraryWrite(benchmark::State& state, bool tmpfs) {
  std::string path = PrepareFile(state, tmpfs, "write-library.ini");
  if (path.empty()) return;
  std::size_t round = 0;
  for (auto _ : state) {
    const char* value = NextValue(round++);
    s32 status =
        WriteINIFileValue_astring(kLastSection, kLastKey, value,
                                  static_cast<u32>(std::strlen(value) + 1), path.c_str(), TRUE);
    if (status != SUPT_STATUS_SUCCESS) state.SkipWithError("write failed");
  }
}

void GKeyFileWrite(benchmark::State& state, bool tmpfs) {
  std::string path = PrepareFile(state, tmpfs, "write-glib.ini");
  if (path.empty()) return;
  std::size_t round = 0;
  for (auto _ : state) {
    GKeyFile* file = g_key_file_new();
    bool done = g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    if (done) {
      g_key_file_set_value(file, kLastSection, kLastKey, NextValue(round++));
      done = g_key_file_save_to_file(file, path.c_str(), nullptr) && SyncDirectoryOf(path);
    }
    g_key_file_free(file);
    if (!done) state.SkipWithError("write failed");
  }
}

void BM_IniWriteOneKey_Library_Disk(benchmark::State& state) { LibraryWrite(state, false); }
BENCHMARK(BM_IniWriteOneKey_Library_Disk);

void BM_IniWriteOneKey_GKeyFile_Disk(benchmark::State& state) { GKeyFileWrite(state, false); }
BENCHMARK(BM_IniWriteOneKey_GKeyFile_Disk);

void BM_IniWriteOneKey_Library_Tmpfs(benchmark::State& state) { LibraryWrite(state, true); }
BENCHMARK(BM_IniWriteOneKey_Library_Tmpfs);

void BM_IniWriteOneKey_GKeyFile_Tmpfs(benchmark::State& state) { GKeyFileWrite(state, true); }
BENCHMARK(BM_IniWriteOneKey_GKeyFile_Tmpfs);

}  // namespace
