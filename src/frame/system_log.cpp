// Event records in the system log, in the suite's layout: category text, event number and
// message on one line of at most 2047 bytes, under the daemon facility.
#include <syslog.h>

#include <cstdlib>
#include <cstring>

#include "common/heap.h"
#include "pyxcfl/frame.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/osservices.h"
#include "pyxcfl/xlt.h"

namespace pyxcfl {
namespace {

constexpr u32 kRecordBufferSize = 2048;

// A record in a fixed buffer: what does not fit is cut, the text stays terminated.
class RecordText {
 public:
  explicit RecordText(astring* buffer) : buffer_(buffer) { buffer_[0] = '\0'; }

  void Append(const astring* text) {
    std::size_t length = std::strlen(text);
    if (length > room()) length = room();
    std::memcpy(buffer_ + length_, text, length);
    length_ += length;
    buffer_[length_] = '\0';
  }

  // The number in decimal into the room left; the rendering's status when it does not fit.
  s32 AppendNumber(u32 number) {
    u32 size = room() + 1;
    s32 status = XLTTypeValueToUTF8(&number, sizeof number, buffer_ + length_, &size, XLT_TYPE_U32);
    if (status == SUPT_STATUS_SUCCESS) length_ += size - 1;
    return status;
  }

  // Carriage returns would split the record in some readers of the log.
  void ReplaceCarriageReturns() {
    for (std::size_t i = 0; i < length_; ++i) {
      if (buffer_[i] == '\r') buffer_[i] = ' ';
    }
  }

  const astring* text() const { return buffer_; }

 private:
  std::size_t room() const { return kRecordBufferSize - 1 - length_; }

  astring* buffer_;
  std::size_t length_ = 0;
};

int PriorityOf(u16 eventType) {
  if (OSTypeGet() == OS_TYPE_VMKERNEL) return LOG_ALERT;
  switch (eventType) {
    case 1:
      return LOG_ERR;
    case 2:
      return LOG_WARNING;
    default:
      return LOG_INFO;
  }
}

}  // namespace
}  // namespace pyxcfl

extern "C" s32 OSAppendToSysLog(u16 eventType, u16 category, u32 eventNumber, const astring* ident,
                                const astring* message, u32, u32) {
  const astring* categoryText = GetCategoryUTF8StrFromCatID(category);
  if (categoryText == nullptr) return SUPT_STATUS_FAILURE;
  if (message == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  pyxcfl::MallocPtr<astring> buffer(static_cast<astring*>(std::malloc(pyxcfl::kRecordBufferSize)));
  if (buffer == nullptr) return SUPT_STATUS_NO_MEMORY;
  pyxcfl::RecordText record(buffer.get());
  record.Append(categoryText);
  record.Append(" EventID: ");
  s32 status = record.AppendNumber(eventNumber);
  if (status != SUPT_STATUS_SUCCESS) return status;
  record.Append("  ");
  record.Append(message);
  record.ReplaceCarriageReturns();

  openlog(ident, LOG_NDELAY, LOG_DAEMON);
  syslog(pyxcfl::PriorityOf(eventType), "%s", record.text());
  closelog();
  return SUPT_STATUS_SUCCESS;
}
