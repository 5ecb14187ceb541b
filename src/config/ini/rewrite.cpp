// A rewrite's copy: the file's lines copied into a temporary file with the change applied, and
// the exported UpdateValue that makes one through a temporary file its caller names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/ini/ini_internal.h"
#include "pyxcfl/filelock.h"

namespace pyxcfl::ini {
namespace {

// Opens the caller's temporary file for the copy without following a link planted under its
// name, and only when it is a plain file of this user's that no other name shares, so that the
// copy never writes into another file.
UniqueFile OpenCallerTemp(const char* tmpPath) {
  int fd = ::open(tmpPath, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      st.st_uid != ::geteuid() || ::ftruncate(fd, 0) != 0 ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  UniqueFile stream(::fdopen(fd, "w"));
  if (!stream) ::close(fd);
  return stream;
}

}  // namespace

s32 WriteNewSection(FILE* out, bool fileEmpty, const char* section, const char* key,
                    const char* value) {
  StreamHold hold(out);
  bool written = (fileEmpty || WriteText(out, "\n")) && WriteText(out, "[") &&
                 WriteText(out, section) && WriteText(out, "]\n") && WriteText(out, key) &&
                 WriteText(out, "=") && WriteText(out, value) && WriteText(out, "\n");
  return written ? SUPT_STATUS_SUCCESS : SUPT_STATUS_WRITE_FAILED;
}

// A missing section is appended to the copy, which then takes the file's place like any other
// rewrite, so that an append cut off half-way never shows either.
s32 CopyWithChange(const char* section, const char* key, const char* value, FILE* in, FILE* out) {
  s32 status = FindSectionInclusive(section, in, out, key != nullptr ? TRUE : FALSE);
  if (status == SUPT_STATUS_SECTION_NOT_FOUND) {
    // Nothing to delete; and a call without a key deletes a section, whatever the value.
    if (key == nullptr || value == nullptr) return SUPT_STATUS_BAD_SIZE;
    return WriteNewSection(out, std::ftell(in) <= 0, section, key, value);
  }
  if (status != SUPT_STATUS_SUCCESS) return status;
  if (key == nullptr) return FindNextSectionAndDump(in, out);
  return FindKeyUpdateValue(key, value, in, out);
}

s32 FinishCopy(UniqueFile out, u32 mode) {
  bool done = std::fflush(out.get()) == 0;
  const int fd = fileno(out.get());
  // The copy keeps mode 0600 until it is complete, then takes the old file's bits before its
  // name is visible, and is on disk before the rename that publishes it.
  done = done && ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::fsync(fd) == 0;
  done = std::fclose(out.release()) == 0 && done;
  return done ? SUPT_STATUS_SUCCESS : SUPT_STATUS_WRITE_FAILED;
}

}  // namespace pyxcfl::ini

extern "C" s32 UpdateValue(const astring* pSection, const astring* pKey, const astring* pValue,
                           const astring* pPathFileName, const astring* pTmpPathFileName) {
  using namespace pyxcfl::ini;
  if (pSection == nullptr || pPathFileName == nullptr || pTmpPathFileName == nullptr) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  s32 status = CheckEntryTexts(pSection, pKey, pValue);
  if (status != SUPT_STATUS_SUCCESS) return status;
  struct stat st;
  UniqueFile in = OpenForRewrite(pPathFileName, &st);
  if (!in) return SUPT_STATUS_FILE_NOT_FOUND;
  const u32 mode = static_cast<u32>(st.st_mode) & kPermissionBits;
  UniqueFile out = OpenCallerTemp(pTmpPathFileName);
  if (!out) return SUPT_STATUS_FILE_OPEN_FAILED;
  status = CopyWithChange(pSection, pKey, pValue, in.get(), out.get());
  if (status == SUPT_STATUS_SUCCESS) status = FinishCopy(std::move(out), mode);
  in.reset();
  bool placed = false;
  if (status == SUPT_STATUS_SUCCESS)
    status = ReplaceWithCopy(pPathFileName, pTmpPathFileName, &placed);
  if (!placed) {
    out.reset();
    ::unlink(pTmpPathFileName);
  }
  return status;
}
