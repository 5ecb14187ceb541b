// OSsnprintf (through its lock, as clients call it) against the C library's snprintf: one pair
// per conversion and one for a mixed line of all of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "pyxcfl/format.h"

namespace {

// Must stay a power of two: indexes wrap with & (kValues - 1), so 63 + 1 = 64 becomes 0.
constexpr int kValues = 64;

// Inputs are made ahead of the timed loops from a fixed seed, so both sides of a pair format the
// same values in every run.
struct Workload {
  int integers[kValues];
  unsigned hexes[kValues];
  const char* texts[kValues];
  double doubles[kValues];

  Workload() {
    static const char* const kTexts[] = {"", "id", "service", "pksupsmp.jobs", "eventlog.xml",
                                         "a somewhat longer text of a log line"};
    unsigned seed = 12345;
    for (int n = 0; n < kValues; ++n) {
      seed = seed * 1103515245u + 12345u;
      // The shift leaves at most 24 bits, so the cast cannot go negative and the result lies in
      // -1000000..999999. The first seed, 3554416254, gives 13884438, then 1884438, then 884438.
      integers[n] = static_cast<int>(seed >> 8) % 2000000 - 1000000;
      hexes[n] = seed;
      texts[n] = kTexts[n % (sizeof kTexts / sizeof kTexts[0])];
      // Dividing by 937.0 gives most values a fractional part and keeps them within about 1067.3
      // of zero.
      doubles[n] = (static_cast<int>(seed >> 10) % 2000000 - 1000000) / 937.0;
    }
  }
};

const Workload& Data() {
  static const Workload workload;
  return workload;
}

// The library's lock is made once, as a client's start-up would.
const bool kAttached = [] { return OSvsnprfAttach() == TRUE; }();

// Runs `call(buffer, n)` for each iteration with n cycling through the values.
template <typename Call>
void Run(benchmark::State& state, Call call) {
  char buffer[256];
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(call(buffer, n));
    // Makes the compiler treat the buffer as read, so the formatted text counts as used and not
    // just the returned length.
    benchmark::ClobberMemory();
    n = (n + 1) & (kValues - 1);
  }
  // A failed attach does not skip the run; it shows as 0 here.
  state.counters["locked"] = kAttached ? 1 : 0;
}

// The arguments are expanded inside each lambda, so they can name w and n, and both sides get the
// same format and size. The closing semicolon comes from the use.
#define FORMAT_PAIR(What, ...)                                                                 \
  void BM_Format##What##_Library(benchmark::State& state) {                                   \
    const Workload& w = Data();                                                               \
    Run(state, [&w](char* buffer, int n) { return OSsnprintf(buffer, 256, __VA_ARGS__); });    \
  }                                                                                            \
  BENCHMARK(BM_Format##What##_Library);                                                        \
  void BM_Format##What##_Glibc(benchmark::State& state) {                                     \
    const Workload& w = Data();                                                               \
    Run(state, [&w](char* buffer, int n) { return std::snprintf(buffer, 256, __VA_ARGS__); }); \
  }                                                                                            \
  BENCHMARK(BM_Format##What##_Glibc)

FORMAT_PAIR(Integer, "%8d", w.integers[n]);
FORMAT_PAIR(String, "%-16s|", w.texts[n]);
FORMAT_PAIR(Hex, "%08x", w.hexes[n]);
FORMAT_PAIR(Fixed, "%.3f", w.doubles[n]);
FORMAT_PAIR(Exponent, "%e", w.doubles[n]);
FORMAT_PAIR(General, "%g", w.doubles[n]);
// The three floating-point conversions take neighbouring values; at n = 63 they read entries 63, 0
// and 1.
FORMAT_PAIR(Mixed, "%5d %-16s %08x %.3f %e %g", w.integers[n], w.texts[n], w.hexes[n],
            w.doubles[n], w.doubles[(n + 1) & (kValues - 1)], w.doubles[(n + 2) & (kValues - 1)]);

}  // namespace
