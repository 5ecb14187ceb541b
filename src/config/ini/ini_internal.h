// What the INI readers and writers share: the line buffer, the line syntax, streams and file
// locks that release themselves, and the steps of a rewrite.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <memory>

#include "common/heap.h"
#include "pyxcfl/ini.h"

namespace pyxcfl::ini {

// A line is read into 8451 bytes, so at most 8450 bytes arrive at a time; a longer line
// arrives in pieces, each taken as a line of its own.
constexpr std::size_t kLineBufferSize = 8451;
// ParseForSection's name buffer: 255 bytes of name and the terminator.
constexpr std::size_t kNameBufferSize = 256;
constexpr std::size_t kMaxNameLength = kNameBufferSize - 1;
// Buffer of a typed reader: a text value of at most 8192 bytes and its terminator.
constexpr std::size_t kValueBufferSize = 8193;
// Permission bits of a file that cannot be examined.
constexpr u32 kDefaultFileMode = 0644;
// GetFilePermissions' flag that keeps the sticky bit with the read and write bits.
constexpr u8 kWithStickyBit = 1;
// The bits a rewritten file keeps: read and write for all three classes, and the sticky bit.
constexpr u32 kPermissionBits = 01666;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// --- Line syntax (line_syntax.cpp). Lines are the C strings fgets leaves: a NUL byte ends
// one early, and only the last character may be LF.

enum class LineKind { kSection, kMalformedSection, kOther };

// A section line's name as it stands in the line, not cut to any length.
struct SectionName {
  const char* text;
  std::size_t length;
};

LineKind ClassifySection(const char* line, SectionName* name);
bool SectionNameIs(const SectionName& name, const char* section, std::size_t sectionLength);
bool IsColumnOneComment(const char* line);

// A key line inside a section: the key from the first non-blank character to the first '='
// and the value after it up to the LF or the end.
struct KeyLine {
  const char* key;
  std::size_t keyLength;
  const char* value;
  std::size_t valueLength;
};

enum class SectionLine { kKey, kEnd, kSkip };

// How the search of a section's keys takes a line: a key line, the start of the next section
// (a '[' after the blanks), or a line that holds no key (a column-1 comment, a line without
// '=').
SectionLine ClassifyInSection(const char* line, KeyLine* key);

// --- Streams (line_reader.cpp).

struct FileCloser {
  void operator()(FILE* stream) const { std::fclose(stream); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

// Holds a caller's or the library's stream locked for the reads and writes of one function,
// so that each line costs no lock of its own.
class StreamHold {
 public:
  explicit StreamHold(FILE* stream) : stream_(stream) { flockfile(stream_); }
  ~StreamHold() { funlockfile(stream_); }
  StreamHold(const StreamHold&) = delete;
  StreamHold& operator=(const StreamHold&) = delete;

 private:
  FILE* stream_;
};

// The next line into a kLineBufferSize buffer; false at the end of the input or on a read
// error (tell them apart with ferror). The stream must be held.
inline bool ReadLine(FILE* stream, char* line) {
  return fgets_unlocked(line, static_cast<int>(kLineBufferSize), stream) != nullptr;
}

// Writes the text as it is; false on a write error. The stream must be held.
inline bool WriteText(FILE* stream, const char* text) { return fputs_unlocked(text, stream) >= 0; }

// Copies the line just read from in (which stood at start before the read) to out byte for
// byte. fgets keeps a zero byte inside a line, where writing the line as text would stop and
// drop the rest of it with its line feed, so that the next line (a section line, say) would join
// it in the copy and vanish for every reader. A stream without positions is copied as text.
// Both streams must be held.
inline bool WriteLineRead(FILE* out, const char* line, FILE* in, long start) {
  const long end = start < 0 ? -1 : std::ftell(in);
  if (end < 0 || end < start || end - start >= static_cast<long>(kLineBufferSize)) {
    return WriteText(out, line);
  }
  const std::size_t length = static_cast<std::size_t>(end - start);
  return fwrite_unlocked(line, 1, length, out) == length;
}

// Copies the rest of the input byte for byte: SUPT_STATUS_SUCCESS at its end,
// SUPT_STATUS_READ_FAILED or SUPT_STATUS_WRITE_FAILED when a read or write fails. Both streams
// must be held.
s32 CopyRest(FILE* in, FILE* out);

// Opens an INI file for reading: null with errno set when it cannot be opened or is a
// directory (EISDIR), which no line could be read from.
UniqueFile OpenForReading(const char* path);

// Opens the file a writer is about to replace, without following a link or waiting for a FIFO
// planted under its name, and fills *st: null with errno set when it cannot be opened or is
// not a regular file (ELOOP for a link, ENOENT when missing).
UniqueFile OpenForRewrite(const char* path, struct stat* st);

// The value of key in section of the file at path, as GetValue reads it from a stream, read
// into memory at once where it can be (memory_read.cpp). SUPT_STATUS_FILE_NOT_FOUND when the
// file cannot be opened or is a directory; else GetValue's results.
s32 ReadValueFromFile(const char* path, const char* section, const char* key, char* value,
                      u32* valueSize);

// --- Lists of names (name_list.cpp): each name with its terminator, ended by one more zero
// byte; names that no longer fit are counted but not copied.

class NameList {
 public:
  // A null list, or a capacity below 2, copies nothing and only counts.
  NameList(char* list, u32 capacity);
  void Add(const char* name, std::size_t length);
  bool empty() const { return count_ == 0; }
  bool complete() const { return complete_; }
  u32 size() const;

 private:
  char* list_;
  u32 capacity_;
  unsigned long long size_ = 1;
  unsigned long long count_ = 0;
  bool complete_ = true;
};

// --- File locks (file_lock_hold.cpp).

// Takes a path's file lock for a scope and releases it on every way out.
class FileLockHold {
 public:
  FileLockHold() = default;
  ~FileLockHold();
  FileLockHold(const FileLockHold&) = delete;
  FileLockHold& operator=(const FileLockHold&) = delete;

  // SUPT_STATUS_SUCCESS with the lock held; SUPT_STATUS_NO_MEMORY when no lock record can be
  // had; else SUPTMiscFileLock's failure.
  s32 Take(const char* path, u32 mode, booln wait);

 private:
  void* lock_ = nullptr;
};

// --- Backup and temporary files (file_names.cpp).

// A rewrite that was cut off after the old file was moved aside left it under the backup
// name: move it back. SUPT_STATUS_NO_MEMORY when the backup name cannot be made,
// SUPT_STATUS_CREATE_FAILED when the backup cannot be moved back (a writer must then not go on),
// else SUPT_STATUS_SUCCESS (also when there is no backup).
s32 RestoreBackup(const char* path);

// Creates a new file exclusively in dir, mode 0600, its last component one that fits
// GetTmpFile's kTmpNameBufferSize bytes. Returns the open descriptor and the file's path, or
// -1 with errno set.
constexpr std::size_t kTmpNameBufferSize = 20;
int CreateTempFile(const char* dir, MallocPtr<char>* path);

// --- Checks of what a writer is asked to write (entry_texts.cpp).

// SUPT_STATUS_BAD_PARAMETER for a section, key or value that would not read back as written:
// a line feed anywhere, '=' in a key, ']' in a section name, a key starting with a blank, '[',
// ';' or '#'; a section or key longer than 255 bytes. Null texts are not checked.
s32 CheckEntryTexts(const char* section, const char* key, const char* value);

// True when size bytes at text are a UCS-2 text and its terminating unit, exactly; no unit past
// size is read.
bool IsUcs2TextOfSize(const void* text, u32 size);

// --- Rewriting (rewrite.cpp, replace_file.cpp, append_value.cpp).

// Copies in to out with the change applied: the key's line replaced, added or (value null)
// dropped; or with key null the section removed. A section that is not in the input is
// appended with the key (SUPT_STATUS_BAD_SIZE when there is nothing to add or delete).
s32 CopyWithChange(const char* section, const char* key, const char* value, FILE* in, FILE* out);

// Flushes a finished copy, gives it its final permission bits and puts it on disk;
// SUPT_STATUS_WRITE_FAILED when any of that fails. Closes the stream in every case.
s32 FinishCopy(UniqueFile out, u32 mode);

// Puts a finished copy in the file's place through the backup name, as ReplaceFile does;
// the copy is on disk with its final bits already. *copyPlaced tells whether the copy's name
// was used up (the copy is the file now), whatever the result.
s32 ReplaceWithCopy(const char* path, const char* tmpPath, bool* copyPlaced);

// fsync of a directory, so that renames and new names in it survive a power loss.
bool SyncDirectory(const char* dir);
// The directory part of a path for SyncDirectory; malloc'ed, null when memory runs out.
char* DirectoryOf(const char* path);

// Writes the text of an appended section: "\n" first when the file is not empty.
s32 WriteNewSection(FILE* out, bool fileEmpty, const char* section, const char* key,
                    const char* value);

// --- Reading by product (product_path.cpp).

// The product's INI directory, "/ini/" and the file name into path[256]: SUPT_STATUS_FAILURE
// without the directory, SUPT_STATUS_BUFFER_TOO_SMALL for more than 254 bytes.
constexpr std::size_t kProductPathSize = 256;
s32 ProductIniPath(u32 productID, const char* fileName, char* path);

}  // namespace pyxcfl::ini
