// Growth and appends of the sized-string records, shared by the exported appends, the hex
// dumps and the escaping. They report success, which the exported appends cannot: those
// return the buffer either way, so the functions that build whole texts use these instead.
#pragma once

#include "pyxcfl/sstr.h"

namespace pyxcfl {

// Above this capacity a buffer grows by a quarter instead of doubling.
constexpr u32 kDoublingLimit = 0xFFFFF;

// The capacity a buffer of allocSize bytes grows to when it must hold needed bytes.
u32 GrownCapacity(u32 allocSize, u32 needed);

// Appends count units at src after the text and rewrites the terminator. False, with the
// record as it was, when the record has no buffer, the text would pass 4 GiB or memory runs
// out. src may point into the record's own buffer.
bool AppendUnits(SSUTF8Str* ss, const u8* src, u32 count);
bool AppendUnits(SSUCS2Str* ss, const u16* src, u32 count);

// Appends the UCS-2 form of the len bytes at text, where text[len] is zero; zero bytes before
// that become zero units. False, record as it was, for malformed text or no memory.
bool AppendUtf8AsUcs2(SSUCS2Str* ss, const u8* text, u32 len);

// Cuts the text back to len units (len no more than strLen).
inline void TruncateText(SSUTF8Str* ss, u32 len) {
  if (ss->pStr == nullptr) return;
  ss->strLen = len;
  ss->pStr[len] = 0;
}

// A work record for building a text, freed when it goes out of scope.
class WorkUtf8Str {
 public:
  explicit WorkUtf8Str(u32 capacity) { SSUTF8StrAlloc(&record_, capacity); }
  ~WorkUtf8Str() { SSUTF8StrFree(&record_); }
  WorkUtf8Str(const WorkUtf8Str&) = delete;
  WorkUtf8Str& operator=(const WorkUtf8Str&) = delete;

  bool HasBuffer() const { return record_.pStr != nullptr; }
  SSUTF8Str* get() { return &record_; }

 private:
  SSUTF8Str record_{nullptr, 0, 0};
};

}  // namespace pyxcfl
