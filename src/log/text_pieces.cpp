// The pieces of a text-log record and the sinks they go to.
#include "log/text_pieces.h"

#include <cstring>

#include "pyxcfl/addrlist.h"
#include "pyxcfl/numtext.h"
#include "pyxcfl/unicode.h"
#include "pyxcfl/unistr.h"
#include "text/sstr/record.h"

namespace pyxcfl::log {
namespace {

// Formats the parts of a text-log record as 16-bit units and passes them to a UnitSink, which is
// either a stream or a record growing in memory. Numbers, times, host names and UTF-8 texts are
// first converted in a local buffer, so a failed conversion puts nothing in the sink. PutRecord
// chains the parts through RecordLines, which holds the first failure and skips what follows.
// Sizes given to the converters are in bytes, while counts given to Put are in units.
constexpr u32 kDumpLineUnits = 81;
constexpr u32 kDumpBytesPerLine = 16;
// GetIPHostName's text of at most 63 bytes, and its UCS-2 form.
constexpr u32 kHostNameBytes = 64;
constexpr u32 kHostNameUnits = 64;
// Room enough for any ctime text and for a category's text.
constexpr u32 kShortTextUnits = 128;

struct TypeEntry {
  u16 type;
  UnitText label;
};

// Each label already holds its "Type: " prefix and the space, so PutRecord writes it without a
// separate Space().
constexpr TypeEntry kTypeLabels[] = {
    {SM_EVENT_TYPE_NONE, Label(uniTypeSuccess_en_US)},
    {SM_EVENT_TYPE_ERROR, Label(uniTypeError_en_US)},
    {SM_EVENT_TYPE_WARNING, Label(uniTypeWarning_en_US)},
    {SM_EVENT_TYPE_INFORMATION, Label(uniTypeInformation_en_US)},
    {SM_EVENT_TYPE_AUDIT_SUCCESS, Label(uniTypeAuditSucc_en_US)},
    {SM_EVENT_TYPE_AUDIT_FAILURE, Label(uniTypeAuditFail_en_US)},
};

// A text converted into a buffer of its own, written only when the conversion succeeded.
s32 PutConverted(UnitSink& sink, SUPT_STATUS converted, const ustring* text) {
  if (converted != SUPT_STATUS_SUCCESS) return SUPT_STATUS_FAILURE;
  return PutText(sink, text);
}

// A dump's work record with room for the whole dump, so that it never grows.
u32 DumpBytes(u32 dataSize) {
  // A partly filled last line counts as a whole one: 20 bytes give 1 + 1 = 2 lines, so 2 * 81 + 1
  // = 163 units, the last for the terminator, or 326 bytes.
  const u32 lines = dataSize / kDumpBytesPerLine + (dataSize % kDumpBytesPerLine != 0 ? 1 : 0);
  return (lines * kDumpLineUnits + 1) * sizeof(ustring);
}

// Frees a work record on every way out.
class WorkUcs2Str {
 public:
  explicit WorkUcs2Str(u32 bytes) { SSUCS2StrAlloc(&record_, bytes); }
  ~WorkUcs2Str() { SSUCS2StrFree(&record_); }
  // A copy would hold the same pStr, and both destructors would free it.
  WorkUcs2Str(const WorkUcs2Str&) = delete;
  WorkUcs2Str& operator=(const WorkUcs2Str&) = delete;
  SSUCS2Str* get() { return &record_; }

 private:
  SSUCS2Str record_ = {nullptr, 0, 0};
};

// The pieces of a record in order; once one fails the rest write nothing and its status
// stays.
class RecordLines {
 public:
  explicit RecordLines(RecordSink& sink) : sink_(sink) {}

  RecordLines& Text(UnitText text) {
    return Then([&] { return sink_.Put(text.units, text.count); });
  }
  RecordLines& ShortUtf8(const astring* text) {
    return Then([&] { return PutShortUtf8(sink_, text); });
  }
  RecordLines& Space() {
    // Static, so that the lambda can use the array without capturing it.
    static constexpr ustring kSpace[] = {' '};
    return Then([&] { return sink_.Put(kSpace, 1); });
  }
  RecordLines& End() {
    static constexpr ustring kLineEnd[] = {'\r', '\n'};
    return Then([&] { return sink_.Put(kLineEnd, 2); });
  }
  RecordLines& Unsigned(u32 value) {
    return Then([&] { return PutUnsigned(sink_, value); });
  }
  RecordLines& DateTime(const time_t* time) {
    return Then([&] { return PutDateTime(sink_, time); });
  }
  RecordLines& HostName() {
    return Then([&] { return PutHostName(sink_); });
  }
  RecordLines& Dump(const u8* data, u32 size) {
    return Then([&] { return PutDump(sink_, data, size); });
  }
  s32 status() const { return status_; }

 private:
  template <typename Piece>
  RecordLines& Then(Piece piece) {
    // The piece runs before Then returns, so the lambdas may capture their arguments by reference.
    if (status_ == SUPT_STATUS_SUCCESS) status_ = piece();
    return *this;
  }

  RecordSink& sink_;
  s32 status_ = SUPT_STATUS_SUCCESS;
};

}  // namespace

s32 StreamSink::Put(const ustring* units, u32 count) {
  if (count == 0) return SUPT_STATUS_SUCCESS;
  // fwrite counts whole units, so a smaller result means failure, though part of the piece may
  // already be in the stream.
  return std::fwrite(units, sizeof(ustring), count, stream_) == count ? SUPT_STATUS_SUCCESS
                                                                      : SUPT_STATUS_WRITE_FAILED;
}

RecordSink::RecordSink(u32 capacityUnits) {
  // The extra unit is for the terminator. Put takes its fast path while count is below the free
  // units, so 10 units fit a record made for 10 because 11 were asked for.
  SSUCS2StrAlloc(&record_, (capacityUnits + 1) * static_cast<u32>(sizeof(ustring)));
}

s32 RecordSink::PutGrowing(const ustring* units, u32 count) {
  return AppendUnits(&record_, units, count) ? SUPT_STATUS_SUCCESS : SUPT_STATUS_NO_MEMORY;
}

s32 PutText(UnitSink& sink, const ustring* text) { return sink.Put(text, Uni_strlen(text)); }

s32 PutShortUtf8(UnitSink& sink, const astring* text) {
  ustring units[kShortTextUnits];
  u32 size = sizeof units;
  return PutConverted(sink, UTF8StrToUCS2Str(units, &size, text), units);
}

s32 PutRepeated(UnitSink& sink, ustring unit, u32 count) {
  // Zero is refused here, before the sink is touched, whereas the sinks themselves accept an empty
  // piece.
  if (count == 0) return SUPT_STATUS_BAD_PARAMETER;
  ustring chunk[64];
  for (ustring& slot : chunk) slot = unit;
  constexpr u32 kChunkUnits = sizeof chunk / sizeof chunk[0];
  for (u32 left = count; left > 0;) {
    // A count of 150 goes out as 64, 64 and 22 units; if a later chunk fails, the earlier ones
    // stay written.
    const u32 now = left < kChunkUnits ? left : kChunkUnits;
    if (s32 status = sink.Put(chunk, now); status != SUPT_STATUS_SUCCESS) return status;
    left -= now;
  }
  return SUPT_STATUS_SUCCESS;
}

s32 PutLineEnds(UnitSink& sink, u32 count) {
  if (count == 0) return SUPT_STATUS_BAD_PARAMETER;
  constexpr ustring kLineEnd[] = {'\r', '\n'};
  for (u32 i = 0; i < count; ++i) {
    if (s32 status = sink.Put(kLineEnd, 2); status != SUPT_STATUS_SUCCESS) return status;
  }
  return SUPT_STATUS_SUCCESS;
}

s32 PutHeader(UnitSink& sink) {
  // The header array has no terminator, so all 128 units are written; Label() would drop its last
  // line feed.
  return sink.Put(uniTXTFileHdr, sizeof uniTXTFileHdr / sizeof uniTXTFileHdr[0]);
}

s32 PutUnsigned(UnitSink& sink, u32 value) {
  // The largest u32, 4294967295, needs 10 digits and a terminator, which fits in 16 units.
  ustring digits[16];
  u32 size = sizeof digits;
  return PutConverted(sink, UCS2UnSigned32ToStr(value, 10, digits, &size), digits);
}

s32 PutDateTime(UnitSink& sink, const time_t* time) {
  if (time == nullptr) return SUPT_STATUS_FAILURE;
  ustring text[kShortTextUnits];
  u32 size = sizeof text;
  return PutConverted(sink, UCS2TimeToStr(time, text, &size), text);
}

s32 PutHostName(UnitSink& sink) {
  char name[kHostNameBytes];
  u32 nameSize = sizeof name;
  if (GetIPHostName(name, &nameSize) != SUPT_STATUS_SUCCESS) return SUPT_STATUS_FAILURE;
  // UTF-8 never yields more UTF-16 units than it has bytes, so 63 bytes and a terminator fit in 64
  // units.
  ustring units[kHostNameUnits];
  u32 size = sizeof units;
  return PutConverted(sink, UTF8StrToUCS2Str(units, &size, name), units);
}

s32 PutDump(UnitSink& sink, const u8* data, u32 dataSize) {
  // Having no data is a success that writes nothing, so a record without data still gets its
  // remaining lines.
  if (data == nullptr || dataSize == 0) return SUPT_STATUS_SUCCESS;
  WorkUcs2Str dump(DumpBytes(dataSize));
  if (BufToSSUCS2Str(dump.get(), data, dataSize, 0) != SUPT_STATUS_SUCCESS) {
    return SUPT_STATUS_FAILURE;
  }
  return sink.Put(dump.get()->pStr, dump.get()->strLen);
}

UnitText TypeLabel(u16 eventType) {
  for (const TypeEntry& entry : kTypeLabels) {
    if (entry.type == eventType) return entry.label;
  }
  return {nullptr, 0};
}

s32 PutRecord(RecordSink& sink, const TextRecord& record) {
  // One chain serves the whole record, so a failure in any line also silences the later ones. The
  // sink keeps what came before it, so the caller must check the status before using the record.
  // An eventID of 7 gives "EventID: 7" and CR LF, 12 units.
  RecordLines line(sink);
  line.Text(Label(uniEventID_en_US)).Space().Unsigned(record.eventID).End();
  line.Text(Label(uniSource_en_US)).Space().Text(record.source).End();
  line.Text(Label(uniCategory_en_US)).Space().ShortUtf8(record.category).End();
  line.Text(record.typeLabel).End();
  line.Text(Label(uniDateTime_en_US)).Space().DateTime(&record.time).End();
  line.Text(Label(uniComputer_en_US)).Space().HostName().End();
  line.Text(Label(uniDesc_en_US)).End();
  line.Text(record.description).End();
  line.Text(Label(uniData_en_US)).End();
  line.Dump(record.data, record.dataSize);
  line.End();
  return line.status();
}

}  // namespace pyxcfl::log
