// Sizes of files and streams.
#include <sys/stat.h>

#include <cstdint>

#include "config/ini/ini_internal.h"

// A size that an s32 cannot hold is reported as the failure -1, on every platform.
extern "C" s32 GetStreamFileSize(FILE* pStream) {
  if (pStream == nullptr) return -1;
  const long position = std::ftell(pStream);
  if (position < 0 || std::fseek(pStream, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(pStream);
  if (std::fseek(pStream, position, SEEK_SET) != 0) return -1;
  if (size < 0 || size > INT32_MAX) return -1;
  return static_cast<s32>(size);
}

// A directory has no size of its own to give.
extern "C" s32 GetSizeOfFile(const astring* pPathFileName, u32* pSize) {
  using namespace pyxcfl::ini;
  if (pSize == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  *pSize = 0;
  if (pPathFileName == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  UniqueFile stream(std::fopen(pPathFileName, "rbe"));
  if (!stream) return -1;
  struct stat st;
  if (::fstat(fileno(stream.get()), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  const s32 size = GetStreamFileSize(stream.get());
  if (size == -1) return -1;
  *pSize = static_cast<u32>(size);
  return SUPT_STATUS_SUCCESS;
}
