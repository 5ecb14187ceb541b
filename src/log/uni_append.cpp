// The exported UTF-16 output primitives: each writes one piece of a text-log record to a
// stream.
#include <sys/stat.h>

#include <cstdio>

#include "log/text_pieces.h"
#include "pyxcfl/smlog.h"

namespace pyxcfl::log {
namespace {

// A file that holds no more than this has not had its header yet.
constexpr off_t kHeaderlessMaxBytes = 255;

// Runs a piece on the stream's sink; a null stream gives SUPT_STATUS_INVALID_ARGUMENT.
template <typename Piece>
s32 OnStream(FILE* stream, Piece piece) {
  if (stream == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  StreamSink sink(stream);
  return piece(sink);
}

// The size of the stream's file, counting what the stream still buffers; -1 when the stream
// has no file.
off_t StreamFileSize(FILE* stream) {
  struct stat info;
  if (std::fflush(stream) != 0 || ::fstat(fileno(stream), &info) != 0) return -1;
  return info.st_size;
}

}  // namespace
}  // namespace pyxcfl::log

using pyxcfl::log::OnStream;
using pyxcfl::log::UnitSink;

extern "C" s32 UniAppendHdr(FILE* pStream) {
  if (pStream == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  const off_t size = pyxcfl::log::StreamFileSize(pStream);
  if (size < 0) return SUPT_STATUS_FAILURE;
  if (size > pyxcfl::log::kHeaderlessMaxBytes) return SUPT_STATUS_SUCCESS;
  return OnStream(pStream, [](UnitSink& sink) { return pyxcfl::log::PutHeader(sink); });
}

extern "C" s32 UniAppendTab(FILE* pStream, u32 count) {
  return OnStream(pStream,
                  [count](UnitSink& sink) { return pyxcfl::log::PutRepeated(sink, '\t', count); });
}

extern "C" s32 UniAppendWhiteSpace(FILE* pStream, u32 count) {
  return OnStream(pStream,
                  [count](UnitSink& sink) { return pyxcfl::log::PutRepeated(sink, ' ', count); });
}

extern "C" s32 UniAppendCRLF(FILE* pStream, u32 count) {
  return OnStream(pStream,
                  [count](UnitSink& sink) { return pyxcfl::log::PutLineEnds(sink, count); });
}

extern "C" s32 UniAppendUStr(FILE* pStream, const ustring* pText) {
  if (pText == nullptr) return SUPT_STATUS_INVALID_ARGUMENT;
  return OnStream(pStream, [pText](UnitSink& sink) { return pyxcfl::log::PutText(sink, pText); });
}

extern "C" s32 UniAppendUnSigned32Int(FILE* pStream, u32 value) {
  return OnStream(pStream,
                  [value](UnitSink& sink) { return pyxcfl::log::PutUnsigned(sink, value); });
}

extern "C" s32 UniAppendDateTime(FILE* pStream, const time_t* pTime) {
  return OnStream(pStream,
                  [pTime](UnitSink& sink) { return pyxcfl::log::PutDateTime(sink, pTime); });
}

extern "C" s32 UniAppendHostName(FILE* pStream) {
  return OnStream(pStream, [](UnitSink& sink) { return pyxcfl::log::PutHostName(sink); });
}

extern "C" s32 UniAppendBufferDump(FILE* pStream, const u32*, const u8* pData, u32 dataSize) {
  return OnStream(pStream, [pData, dataSize](UnitSink& sink) {
    return pyxcfl::log::PutDump(sink, pData, dataSize);
  });
}
