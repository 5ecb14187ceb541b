// Steps of a rewrite on streams: copying up to a section, past a section, and a held range.
#include <cstring>

#include "config/ini/ini_internal.h"

namespace pyxcfl::ini {
namespace {

constexpr std::size_t kCopyBlockSize = 16384;

// Only column one counts: a line with a blank before its '[' or '#' does not match.
bool StartsColumnOneSectionOrHash(const char* line) { return line[0] == '[' || line[0] == '#'; }

// On success the input stands just past the wanted heading in both modes; inclusive decides only
// whether that heading was also written to out.
s32 CopyUpToSection(const char* section, FILE* in, FILE* out, bool inclusive) {
  const std::size_t sectionLength = std::strlen(section);
  char line[kLineBufferSize];
  // The offset is taken before each read, because WriteLineRead is given the place where the line
  // began as well as its text.
  for (long start = std::ftell(in); ReadLine(in, line); start = std::ftell(in)) {
    SectionName name{};
    LineKind kind = ClassifySection(line, &name);
    const bool wanted = kind == LineKind::kSection && SectionNameIs(name, section, sectionLength);
    if (wanted && !inclusive) return SUPT_STATUS_SUCCESS;
    // The line is written before the malformed check, so a bad heading is already in out when the
    // read failure is returned.
    if (!WriteLineRead(out, line, in, start)) return SUPT_STATUS_WRITE_FAILED;
    if (wanted) return SUPT_STATUS_SUCCESS;
    if (kind == LineKind::kMalformedSection) return SUPT_STATUS_READ_FAILED;
  }
  // At a true end of file the whole input has been copied, which is what lets CopyWithChange
  // append a new section to the same output.
  return ferror_unlocked(in) ? SUPT_STATUS_READ_FAILED : SUPT_STATUS_SECTION_NOT_FOUND;
}

// Lines are dropped until a '[' or '#' in column one. That line is written, and everything after
// it is copied without further parsing.
s32 SkipRestOfSection(FILE* in, FILE* out) {
  char line[kLineBufferSize];
  for (long start = std::ftell(in); ReadLine(in, line); start = std::ftell(in)) {
    if (!StartsColumnOneSectionOrHash(line)) continue;
    if (!WriteLineRead(out, line, in, start)) return SUPT_STATUS_WRITE_FAILED;
    return CopyRest(in, out);
  }
  // Reaching the end here means the skipped section was the last one, so nothing is written and
  // that is a success.
  return ferror_unlocked(in) ? SUPT_STATUS_READ_FAILED : SUPT_STATUS_SUCCESS;
}

// Copies length bytes from the input's current position.
bool CopyBytes(FILE* in, FILE* out, long length) {
  char block[kCopyBlockSize];
  while (length > 0) {
    // A length of 40000 goes in blocks of 16384, 16384 and 7232 bytes.
    std::size_t want =
        length < static_cast<long>(sizeof block) ? static_cast<std::size_t>(length) : sizeof block;
    // A short read is a failure here, unlike in CopyRest, because the caller asked for an exact
    // range.
    if (fread_unlocked(block, 1, want, in) != want) return false;
    if (fwrite_unlocked(block, 1, want, out) != want) return false;
    length -= static_cast<long>(want);
  }
  return true;
}

}  // namespace

// The tail is copied as bytes rather than lines: the same text, with less work per line.
s32 CopyRest(FILE* in, FILE* out) {
  char block[kCopyBlockSize];
  for (;;) {
    std::size_t got = fread_unlocked(block, 1, sizeof block, in);
    if (got != 0 && fwrite_unlocked(block, 1, got, out) != got) return SUPT_STATUS_WRITE_FAILED;
    // A short count means the end or an error, told apart below. A tail of exactly 16384 bytes
    // takes a second read, which returns 0.
    if (got < sizeof block) break;
  }
  return ferror_unlocked(in) ? SUPT_STATUS_READ_FAILED : SUPT_STATUS_SUCCESS;
}

}  // namespace pyxcfl::ini

extern "C" s32 FindSectionInclusive(const astring* pSection, FILE* pIn, FILE* pOut,
                                    booln bInclusive) {
  using namespace pyxcfl::ini;
  if (pSection == nullptr || pIn == nullptr || pOut == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  // The helpers use the unlocked stdio calls, which take no lock of their own, so both streams are
  // held first.
  StreamHold holdIn(pIn);
  StreamHold holdOut(pOut);
  // Any value other than TRUE, even a nonzero one, leaves the heading out.
  return CopyUpToSection(pSection, pIn, pOut, bInclusive == TRUE);
}

extern "C" s32 FindSection(const astring* pSection, FILE* pIn, FILE* pOut) {
  return FindSectionInclusive(pSection, pIn, pOut, TRUE);
}

// A read error is reported rather than taken for the end of the file, so that a rewrite never
// puts a cut copy in the file's place.
extern "C" s32 FindNextSectionAndDump(FILE* pIn, FILE* pOut) {
  using namespace pyxcfl::ini;
  if (pIn == nullptr || pOut == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  StreamHold holdIn(pIn);
  StreamHold holdOut(pOut);
  return SkipRestOfSection(pIn, pOut);
}

// Copies the bytes from startOffset up to, but not including, endOffset and then returns pIn to
// where it was. With offsets 10 and 50 and the input at 80, 40 bytes are copied and the input ends
// at 80 again.
extern "C" s32 RewindReadThenWrite(FILE* pIn, FILE* pOut, s32 startOffset, s32 endOffset) {
  using namespace pyxcfl::ini;
  if (pIn == nullptr || pOut == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  StreamHold holdIn(pIn);
  StreamHold holdOut(pOut);
  const long position = std::ftell(pIn);
  if (position < 0) return SUPT_STATUS_FAILURE;
  // The range must lie wholly before the current position, so only text already passed can be
  // copied.
  if (startOffset < 0 || startOffset > endOffset || position < endOffset) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  if (startOffset == endOffset) return SUPT_STATUS_SUCCESS;
  if (std::fseek(pIn, startOffset, SEEK_SET) != 0) return SUPT_STATUS_FAILURE;
  const bool copied = CopyBytes(pIn, pOut, static_cast<long>(endOffset) - startOffset);
  // The seek back comes first in the test, so the position is restored even when the copy failed;
  // out may then hold part of the range.
  if (std::fseek(pIn, position, SEEK_SET) != 0 || !copied) return SUPT_STATUS_FAILURE;
  return SUPT_STATUS_SUCCESS;
}
