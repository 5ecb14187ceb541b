// MD5 of a 1 MiB buffer and the key string of an object name, against OpenSSL's MD5.
#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "pyxcfl/md5.h"

namespace {

const std::vector<unsigned char>& Mebibyte() {
  static const std::vector<unsigned char> buffer = [] {
    std::vector<unsigned char> bytes(std::size_t{1} << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 131);
    return bytes;
  }();
  return buffer;
}

// MD5() is deprecated in OpenSSL 3 in favour of EVP, but it is the one-shot call a C client
// reaches for; only these calls are exempt from the warning.
void OpenSslMd5(const void* data, std::size_t size, unsigned char digest[16]) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  MD5(static_cast<const unsigned char*>(data), size, digest);
#pragma GCC diagnostic pop
}

void BM_Md5Mebibyte_Library(benchmark::State& state) {
  const std::vector<unsigned char>& buffer = Mebibyte();
  RFC1321Context context;
  for (auto _ : state) {
    RFC1321Load(&context);
    RFC1321AddMsg(&context, buffer.data(), static_cast<u32>(buffer.size()));
    RFC1321ComputeMsgDigest(&context);
    benchmark::DoNotOptimize(context.digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buffer.size());
}
BENCHMARK(BM_Md5Mebibyte_Library);

void BM_Md5Mebibyte_OpenSSL(benchmark::State& state) {
  const std::vector<unsigned char>& buffer = Mebibyte();
  unsigned char digest[16];
  for (auto _ : state) {
    OpenSslMd5(buffer.data(), buffer.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buffer.size());
}
BENCHMARK(BM_Md5Mebibyte_OpenSSL);

constexpr char kName[] = "pksupsmp.jobs.scheduler1";  // 24 bytes
static_assert(sizeof kName == 25);

void BM_Md5KeyOfName_Library(benchmark::State& state) {
  char key[33];
  for (auto _ : state) {
    u32 size = sizeof key;
    benchmark::DoNotOptimize(SUPTMiscGetUTF8MD5KeyFromStr(kName, key, &size));
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_Md5KeyOfName_Library);

// The same key by hand: one-shot digest of the name and its NUL, then upper-case hex digits.
void BM_Md5KeyOfName_OpenSSL(benchmark::State& state) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char key[33];
  for (auto _ : state) {
    const char* name = kName;
    benchmark::DoNotOptimize(name);
    unsigned char digest[16];
    OpenSslMd5(name, std::strlen(name) + 1, digest);
    for (int i = 0; i < 16; ++i) {
      key[2 * i] = kDigits[digest[i] >> 4];
      key[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    key[32] = '\0';
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_Md5KeyOfName_OpenSSL);

}  // namespace
