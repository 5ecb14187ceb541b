// The rest of a section copied with one key replaced, added or dropped.
//
// Blank and comment lines are held back rather than copied at once: a key added at the end of
// the section then goes after its last key line and before the blank lines and comments that
// introduce the next section. Held lines are copied as they stand when a key line follows them.
#include <cstring>

#include "config/ini/ini_internal.h"

namespace pyxcfl::ini {
namespace {

bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class KeyUpdate {
 public:
  KeyUpdate(const char* key, const char* value, FILE* in, FILE* out)
      : key_(key), keyLength_(std::strlen(key)), value_(value), in_(in), out_(out) {}

  s32 Run() {
    holdStart_ = std::ftell(in_);
    if (holdStart_ < 0) return SUPT_STATUS_NOT_INITIALIZED;
    s32 status = CopySection();
    if (status != SUPT_STATUS_SUCCESS) return status;
    status = WriteKeyLine();
    if (status != SUPT_STATUS_SUCCESS) return status;
    return CopyRest(in_, out_);
  }

 private:
  enum class Stop { kEndOfInput, kNextSection, kKeyFound };

  // Copies the section's lines up to where the key's line goes; stop_ says why it stopped.
  s32 CopySection() {
    char line[kLineBufferSize];
    for (;;) {
      lineStart_ = std::ftell(in_);
      if (!ReadLine(in_, line)) {
        if (ferror_unlocked(in_)) return SUPT_STATUS_READ_FAILED;
        stop_ = Stop::kEndOfInput;
        return SUPT_STATUS_SUCCESS;
      }
      const char* p = line;
      while (IsLineSpace(*p)) ++p;
      if (*p == '\0' || *p == ';' || *p == '#') {
        holding_ = true;
        holdEnd_ = std::ftell(in_);
        continue;
      }
      // Section and key lines as the reader sees them: after blanks (space, TAB) only. A line
      // led by a CR is neither the next section nor the line of a key, so a delete never stops
      // at it or drops it while the key's own line stays and still reads.
      const char* text = line;
      while (IsBlank(*text)) ++text;
      if (*text == '[') {
        stop_ = Stop::kNextSection;
        return SUPT_STATUS_SUCCESS;
      }
      s32 status = ReleaseHold();
      if (status != SUPT_STATUS_SUCCESS) return status;
      if (IsLineOfKey(text)) {
        stop_ = Stop::kKeyFound;
        return SUPT_STATUS_SUCCESS;
      }
      if (!WriteLineRead(out_, line, in_, lineStart_)) return SUPT_STATUS_WRITE_FAILED;
      holdStart_ = std::ftell(in_);
    }
  }

  // As the reader sees it: the line's text up to an '=' equals the key. A line without '='
  // (before its line feed) is no key line, even when it holds the key's name.
  bool IsLineOfKey(const char* p) const {
    const std::size_t keyEnd = std::strcspn(p, "=\n");
    return p[keyEnd] == '=' && keyEnd == keyLength_ && std::memcmp(p, key_, keyLength_) == 0;
  }

  s32 ReleaseHold() {
    if (!holding_) return SUPT_STATUS_SUCCESS;
    holding_ = false;
    return RewindReadThenWrite(in_, out_, static_cast<s32>(holdStart_), static_cast<s32>(holdEnd_));
  }

  // Writes the key's new line where the old one was or after the section's last key line, and
  // leaves the input at the next line to copy: after the replaced line, or back at the held
  // lines or the next section line.
  s32 WriteKeyLine() {
    const long insertAt = stop_ == Stop::kKeyFound ? lineStart_ : holdStart_;
    const bool rewind = holding_ || stop_ == Stop::kNextSection;
    const long resumeAt = rewind ? holdStart_ : std::ftell(in_);
    bool needLineEnd = false;
    if (value_ != nullptr && insertAt > 0) {
      if (std::fseek(in_, insertAt - 1, SEEK_SET) != 0) return SUPT_STATUS_NOT_INITIALIZED;
      needLineEnd = getc_unlocked(in_) != '\n';
    }
    if ((rewind || (value_ != nullptr && insertAt > 0)) &&
        std::fseek(in_, resumeAt, SEEK_SET) != 0) {
      return SUPT_STATUS_NOT_INITIALIZED;
    }
    if (value_ == nullptr) return SUPT_STATUS_SUCCESS;
    // A last line without its line feed is ended first, or the key would join it.
    if (needLineEnd && !WriteText(out_, "\n")) return SUPT_STATUS_WRITE_FAILED;
    if (!WriteText(out_, key_) || !WriteText(out_, "=") || !WriteText(out_, value_) ||
        !WriteText(out_, "\n")) {
      return SUPT_STATUS_WRITE_FAILED;
    }
    return SUPT_STATUS_SUCCESS;
  }

  const char* key_;
  std::size_t keyLength_;
  const char* value_;
  FILE* in_;
  FILE* out_;
  long holdStart_ = 0;
  long holdEnd_ = 0;
  long lineStart_ = 0;
  bool holding_ = false;
  Stop stop_ = Stop::kEndOfInput;
};

}  // namespace
}  // namespace pyxcfl::ini

extern "C" s32 FindKeyUpdateValue(const astring* pKey, const astring* pValue, FILE* pIn,
                                  FILE* pOut) {
  using namespace pyxcfl::ini;
  if (pKey == nullptr || pIn == nullptr || pOut == nullptr) return SUPT_STATUS_BAD_PARAMETER;
  s32 status = CheckEntryTexts(nullptr, pKey, pValue);
  if (status != SUPT_STATUS_SUCCESS) return status;
  StreamHold holdIn(pIn);
  StreamHold holdOut(pOut);
  return KeyUpdate(pKey, pValue, pIn, pOut).Run();
}
