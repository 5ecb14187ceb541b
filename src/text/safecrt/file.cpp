// Bounds-checked opening of files and temporary file names.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "pyxcfl/safecrt.h"

namespace pyxcfl {
namespace {

constexpr char kTempPrefix[] = "/tmp/file";
constexpr std::size_t kTempRandomChars = 6;
constexpr std::size_t kTempNameSize = sizeof(kTempPrefix) - 1 + kTempRandomChars + 1;
static_assert(kTempNameSize <= L_tmpnam);
constexpr char kTempAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

void FillRandomChars(char* out) {
  unsigned char noise[kTempRandomChars];
  if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
    // The kernel's pool is always there on supported kernels; the clock keeps names varied if not.
    std::uint64_t mix = static_cast<std::uint64_t>(std::time(nullptr)) * 0x9E3779B97F4A7C15ull;
    for (auto& b : noise) b = static_cast<unsigned char>(mix >>= 7);
  }
  for (std::size_t i = 0; i < kTempRandomChars; ++i) {
    out[i] = kTempAlphabet[noise[i] % (sizeof(kTempAlphabet) - 1)];
  }
}

// A name of the form /tmp/fileXXXXXX that names nothing at the moment of the call.
bool MakeTempName(char* out) {
  std::memcpy(out, kTempPrefix, sizeof(kTempPrefix) - 1);
  char* random = out + sizeof(kTempPrefix) - 1;
  random[kTempRandomChars] = '\0';
  for (int attempt = 0; attempt < TMP_MAX; ++attempt) {
    FillRandomChars(random);
    struct stat st;
    if (lstat(out, &st) != 0 && errno == ENOENT) return true;
  }
  return false;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

int fopen_s(FILE** pFile, const char* path, const char* mode) {
  if (pFile == nullptr || path == nullptr || mode == nullptr) return EINVAL;
  *pFile = std::fopen(path, mode);
  return *pFile == nullptr ? errno : 0;
}

int _sopen_s(int* pFd, const char* path, int oflag) {
  if (pFd == nullptr || path == nullptr) return EINVAL;
  *pFd = open(path, oflag, 0666);
  return *pFd < 0 ? errno : 0;
}

// The name is written only when the destination holds it.
int tmpnam_s(char* dst, size_t dstSize) {
  if (dst == nullptr || dstSize == 0) return EINVAL;
  if (dstSize < pyxcfl::kTempNameSize) return ERANGE;
  char name[pyxcfl::kTempNameSize];
  if (!pyxcfl::MakeTempName(name)) return EEXIST;
  std::memcpy(dst, name, sizeof name);
  return 0;
}

}  // extern "C"
