// Appending a section with one key to a file in place, creating the file when it is missing.
// The library's own writers append through a copy instead (CopyWithChange), which a cut-off
// write cannot leave half-done; this step is for callers that build rewrites of their own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/heap.h"
#include "common/no_follow.h"
#include "config/ini/ini_internal.h"
#include "pyxcfl/filelock.h"

namespace {

// The file to append to, made exclusively (owner-only until the append is complete) or opened
// as found. Written in place, it must be a regular file that no other name shares: not a link,
// a FIFO or a hard link to a file elsewhere planted under its name. Its size and bits come from
// the open file itself (*st), not from a look at the name, which may show another file by then.
// -1 when it is none.
int AppendOpen(const char* path, bool* made, struct stat* st) {
  int fd = pyxcfl::MakeOrOpenNoFollow(path, O_WRONLY | O_APPEND, 0600, made);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !pyxcfl::IsSoleNameOfRegularFile(*st)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

extern "C" s32 AppendValue(const astring* pSection, const astring* pKey, const astring* pValue,
                           const astring* pPathFileName) {
  using namespace pyxcfl::ini;
  if (pValue == nullptr) return SUPT_STATUS_BAD_SIZE;
  if (pSection == nullptr || pKey == nullptr || pPathFileName == nullptr) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  s32 status = CheckEntryTexts(pSection, pKey, pValue);
  if (status != SUPT_STATUS_SUCCESS) return status;
  bool made = false;
  struct stat st;
  int fd = AppendOpen(pPathFileName, &made, &st);
  if (fd < 0) return SUPT_STATUS_FILE_OPEN_FAILED;
  const bool existed = !made;
  const bool empty = st.st_size == 0;
  const u32 mode = existed ? static_cast<u32>(st.st_mode) & kPermissionBits : kDefaultFileMode;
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
