// Appending a section with one key to a file in place, creating the file when it is missing.
// The library's own writers append through a copy instead (CopyWithChange), which a cut-off
// write cannot leave half-done; this step is for callers that build rewrites of their own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/heap.h"
#include "config/ini/ini_internal.h"
#include "pyxcfl/filelock.h"

extern "C" s32 AppendValue(const astring* pSection, const astring* pKey, const astring* pValue,
                           const astring* pPathFileName) {
  using namespace pyxcfl::ini;
  if (pValue == nullptr) return SUPT_STATUS_BAD_SIZE;
  if (pSection == nullptr || pKey == nullptr || pPathFileName == nullptr) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  s32 status = CheckEntryTexts(pSection, pKey, pValue);
  if (status != SUPT_STATUS_SUCCESS) return status;
  struct stat st;
  const bool existed = ::stat(pPathFileName, &st) == 0;
  const bool empty = !existed || st.st_size == 0;
  const u32 mode = GetFilePermissions(pPathFileName, kDefaultFileMode, kWithStickyBit);
  int fd = ::open(pPathFileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return SUPT_STATUS_FILE_OPEN_FAILED;
  UniqueFile out(::fdopen(fd, "a"));
  if (!out) {
    ::close(fd);
    return SUPT_STATUS_NO_MEMORY;
  }
  status = WriteNewSection(out.get(), empty, pSection, pKey, pValue);
  const s32 finished = FinishCopy(std::move(out), mode);
  if (status == SUPT_STATUS_SUCCESS) status = finished;
  if (status == SUPT_STATUS_SUCCESS && !existed) {
    pyxcfl::MallocPtr<char> dir(DirectoryOf(pPathFileName));
    if (!dir || !SyncDirectory(dir.get())) status = SUPT_STATUS_WRITE_FAILED;
  }
  return status;
}
