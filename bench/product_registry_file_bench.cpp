// Reading the last key of a 200-line registry file, against a plain fopen/fgets scan.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_host.h"
#include "pyxcfl/registry.h"

namespace {

constexpr int kLines = 200;

const std::string& RegistryFile() {
  static const std::string path = [] {
    // Not the host's own registry: a file of its own beside it.
    std::string file = pyxcfl_bench::Host().File("ztreg-200-lines.cfg");
    FILE* out = std::fopen(file.c_str(), "w");
    std::fputs("# product registry\n", out);
    for (int i = 0; i < kLines - 1; ++i) {
      std::fprintf(out, "product%03d.installpath=/opt/volmar/product%03d/\n", i, i);
    }
    std::fputs("basekit.vardatapath=/var/opt/volmar/quorvane\n", out);
    std::fclose(out);
    return file;
  }();
  return path;
}

constexpr char kKey[] = "basekit.vardatapath";

// What a caller would write by hand: fgets each line, skip blanks, compare the key, trim.
char* PlainScan(const char* path, const char* key) {
  FILE* in = std::fopen(path, "r");
  if (in == nullptr) return nullptr;
  static thread_local char line[8451];
  std::size_t keyLen = std::strlen(key);
  char* result = nullptr;
  while (std::fgets(line, sizeof line, in) != nullptr) {
    char* p = line + std::strspn(line, " \t");
    if (*p == ';' || *p == '#') continue;
    if (std::strncmp(p, key, keyLen) != 0 || p[keyLen] != '=') continue;
    char* value = p + keyLen + 1;
    value += std::strspn(value, " \t");
    std::size_t len = std::strlen(value);
    if (len > 0 && value[len - 1] == '\n') --len;
    while (len > 0 && (value[len - 1] == ' ' || value[len - 1] == '\t')) --len;
    result = strndup(value, len);
    break;
  }
  std::fclose(in);
  return result;
}

void BM_RegistryLastKey_Library(benchmark::State& state) {
  const char* path = RegistryFile().c_str();
  for (auto _ : state) {
    char* value = SUPTMiscIPCGetConfigUTF8Value(path, kKey, nullptr);
    benchmark::DoNotOptimize(value);
    std::free(value);
  }
}
BENCHMARK(BM_RegistryLastKey_Library);

void BM_RegistryLastKey_PlainFgetsScan(benchmark::State& state) {
  const char* path = RegistryFile().c_str();
  for (auto _ : state) {
    char* value = PlainScan(path, kKey);
    benchmark::DoNotOptimize(value);
    std::free(value);
  }
}
BENCHMARK(BM_RegistryLastKey_PlainFgetsScan);

}  // namespace
