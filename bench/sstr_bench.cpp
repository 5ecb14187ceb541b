// Building a 64 MiB text by 1 KiB appends: the UTF-8 sized string against std::string.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "pyxcfl/sstr.h"

namespace {

// Two benchmarks append one shared piece until the text is complete, each from the same small
// starting capacity, so the time covers regrowth as well as copying. Each pass builds, checks and
// releases its own string.
constexpr std::size_t kTextBytes = std::size_t{64} << 20;
constexpr u32 kPieceBytes = 1024;
// 67108864 / 1024 = 65536 appends; the length checks below need kPieceBytes to divide kTextBytes
// exactly.
constexpr std::size_t kPieces = kTextBytes / kPieceBytes;
// What a client typically starts a document with (the hex dumps use the same).
constexpr u32 kStartCapacity = 2048;

// Built on the first call, before the timed loop. The bytes carry no terminating zero, so callers
// must pass kPieceBytes.
const std::vector<char>& Piece() {
  static const std::vector<char> piece = [] {
    std::vector<char> bytes(kPieceBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
  }();
  return piece;
}

void BM_Build64MiBByKiBAppends_Library(benchmark::State& state) {
  const char* piece = Piece().data();
  for (auto _ : state) {
    SSUTF8Str ss{};
    SSUTF8StrAlloc(&ss, kStartCapacity);
    for (std::size_t i = 0; i < kPieces; ++i) SSUTF8StrNCatUTF8Str(&ss, piece, kPieceBytes);
    benchmark::DoNotOptimize(ss.pStr);
    // The append results are ignored, so a lost piece shows up only here.
    if (ss.strLen != kTextBytes) state.SkipWithError("short text");
    // Freed inside the timed loop, matching the std::string destructor in the other benchmark.
    SSUTF8StrFree(&ss);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextBytes);
}
BENCHMARK(BM_Build64MiBByKiBAppends_Library)->Unit(benchmark::kMillisecond);

void BM_Build64MiBByKiBAppends_StdString(benchmark::State& state) {
  const char* piece = Piece().data();
  for (auto _ : state) {
    std::string text;
    text.reserve(kStartCapacity);
    for (std::size_t i = 0; i < kPieces; ++i) text.append(piece, kPieceBytes);
    benchmark::DoNotOptimize(text.data());
    if (text.size() != kTextBytes) state.SkipWithError("short text");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextBytes);
}
BENCHMARK(BM_Build64MiBByKiBAppends_StdString)->Unit(benchmark::kMillisecond);

}  // namespace
