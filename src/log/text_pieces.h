// The pieces of a text-log record in UTF-16, written to a sink: a stream for the exported
// primitives, or a record in memory for the log writer, which hands the whole record to the
// file in one write so that no other writer can come between its lines.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "pyxcfl/smlog.h"
#include "pyxcfl/sstr.h"

namespace pyxcfl::log {

// Where the units of a piece go. Put returns SUPT_STATUS_SUCCESS or the sink's failure.
class UnitSink {
 public:
  virtual s32 Put(const ustring* units, u32 count) = 0;

 protected:
  ~UnitSink() = default;
};

// Units written to a stream as they come; a short write gives SUPT_STATUS_WRITE_FAILED.
class StreamSink final : public UnitSink {
 public:
  explicit StreamSink(FILE* stream) : stream_(stream) {}
  s32 Put(const ustring* units, u32 count) override;

 private:
  FILE* stream_;
};

// Units gathered in a heap record; SUPT_STATUS_NO_MEMORY when it cannot grow, and then the
// record keeps what it had.
class RecordSink final : public UnitSink {
 public:
  // Starts with room for capacityUnits units, so that a record whose size is known takes one
  // allocation; ok() is false when even that cannot be had.
  explicit RecordSink(u32 capacityUnits);
  ~RecordSink() { SSUCS2StrFree(&record_); }
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;

  // The record was made big enough for what it is given: growth is the exception.
  s32 Put(const ustring* units, u32 count) override {
    if (record_.pStr == nullptr || count >= record_.allocSize / sizeof(ustring) - record_.strLen) {
      return PutGrowing(units, count);
    }
    ustring* end = record_.pStr + record_.strLen;
    std::memcpy(end, units, std::size_t{count} * sizeof(ustring));
    end[count] = 0;
    record_.strLen += count;
    return SUPT_STATUS_SUCCESS;
  }
  bool ok() const { return record_.pStr != nullptr; }
  const ustring* units() const { return record_.pStr; }
  u32 length() const { return record_.strLen; }

 private:
  s32 PutGrowing(const ustring* units, u32 count);

  SSUCS2Str record_ = {nullptr, 0, 0};
};

// A zero-terminated text without its terminator.
s32 PutText(UnitSink& sink, const ustring* text);

// A text whose length is known: its units without the terminator.
struct UnitText {
  const ustring* units;
  u32 count;
};

// One of the record's constant labels.
template <std::size_t N>
constexpr UnitText Label(const ustring (&text)[N]) {
  return {text, static_cast<u32>(N - 1)};
}

// A short UTF-8 text (a category's) in UCS-2; SUPT_STATUS_FAILURE when it cannot be converted.
s32 PutShortUtf8(UnitSink& sink, const astring* text);

// count copies of one unit, or of the pair CR LF; SUPT_STATUS_BAD_PARAMETER for a count of 0.
s32 PutRepeated(UnitSink& sink, ustring unit, u32 count);
s32 PutLineEnds(UnitSink& sink, u32 count);

// The 256-byte header block.
s32 PutHeader(UnitSink& sink);

// The value in decimal, the ctime text of the time, the host name (at most 63 bytes) and the
// hex dump of a block; SUPT_STATUS_FAILURE for anything that cannot be formatted.
s32 PutUnsigned(UnitSink& sink, u32 value);
s32 PutDateTime(UnitSink& sink, const time_t* time);
s32 PutHostName(UnitSink& sink);
s32 PutDump(UnitSink& sink, const u8* data, u32 dataSize);

// The label of an event type; null units for a type not in the table.
UnitText TypeLabel(u16 eventType);

// An event as the text log writes it: the source and description already in UCS-2.
struct TextRecord {
  u32 eventID;
  UnitText source;
  const astring* category;
  UnitText typeLabel;
  time_t time;
  UnitText description;
  const u8* data;
  u32 dataSize;
};

// The record's lines in their order, up to the first failure.
s32 PutRecord(RecordSink& sink, const TextRecord& record);

}  // namespace pyxcfl::log
