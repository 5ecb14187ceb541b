// UTF-8 <-> ustring conversion of 1 MiB of ASCII, of mixed text in runs of one script (Latin
// accents, CJK, emoji) and of text whose script changes from one character to the next, against
// glibc's iconv doing the same conversion (UTF-8 <-> UTF-16LE: the library turns characters
// beyond U+FFFF into surrogate pairs, as UTF-16 does).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pyxcfl/unicode.h"

namespace {

constexpr std::size_t kTextBytes = 1 << 20;

// Grows text from the pieces in turn and cuts it back to a character boundary at 1 MiB.
std::string BuildText(const std::vector<std::string>& pieces) {
  std::string text;
  for (std::size_t i = 0; text.size() < kTextBytes; ++i) text += pieces[i % pieces.size()];
  std::size_t cut = kTextBytes;
  while ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

const std::string& AsciiUtf8() {
  static const std::string text = BuildText(
      {"2024-06-11 12:00:01 agent: service started, ", "probe 17 reports temperature 41 C; ",
       "fan speed 5400 rpm OK\n", "<Event id=\"1042\" severity=\"info\">Log backup created</Event>\n"});
  return text;
}

// Event-log style sentences in French, German, Spanish, Japanese, Chinese and Korean, with
// emoji: each script comes in runs, as in real messages.
const std::string& MixedUtf8() {
  static const std::string text = BuildText({
      "Le serveur a red\xC3\xA9marr\xC3\xA9 apr\xC3\xA8s la mise \xC3\xA0 jour du "
      "micrologiciel. ",
      "\xE3\x82\xB5\xE3\x83\xBC\xE3\x83\x90\xE3\x83\xBC\xE3\x81\xAF\xE3\x83\x95"
      "\xE3\x82\xA1\xE3\x83\xBC\xE3\x83\xA0\xE3\x82\xA6\xE3\x82\xA7\xE3\x82\xA2"
      "\xE3\x81\xAE\xE6\x9B\xB4\xE6\x96\xB0\xE5\xBE\x8C\xE3\x81\xAB\xE5\x86\x8D"
      "\xE8\xB5\xB7\xE5\x8B\x95\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F"
      "\xE3\x80\x82",
      "Der L\xC3\xBC" "fter l\xC3\xA4uft mit voller Drehzahl, Temperatur 41 \xC2\xB0" "C. ",
      "\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8\xE5\x9C\xA8\xE5\x9B\xBA\xE4\xBB\xB6"
      "\xE6\x9B\xB4\xE6\x96\xB0\xE5\x90\x8E\xE9\x87\x8D\xE6\x96\xB0\xE5\x90\xAF"
      "\xE5\x8A\xA8\xE3\x80\x82",
      "Estado del m\xC3\xB3" "dulo: correcto \xF0\x9F\x98\x80 se\xC3\xB1" "al estable \xE2\x9C\x85 ",
      "\xEC\x84\x9C\xEB\xB2\x84\xEA\xB0\x80 \xEB\x8B\xA4\xEC\x8B\x9C \xEC\x8B\x9C"
      "\xEC\x9E\x91\xEB\x90\x98\xEC\x97\x88\xEC\x8A\xB5\xEB\x8B\x88\xEB\x8B\xA4. ",
      "Alerte \xF0\x9F\x94\xA5 : ventilateur 3 arr\xC3\xAA" "t\xC3\xA9 \xF0\x9F\x9A\xA8\n"});
  return text;
}

// Each character drawn on its own, so that no run of one script lasts: 45 % ASCII (letters and
// now and then a space, so that it still reads as words), 25 % U+00C0..U+017F (2 bytes),
// 20 % U+4E00..U+9FFF (3 bytes), 10 % U+1F300..U+1F64F (4 bytes, a surrogate pair as ustring).
// The generator's raw output is used so that both architectures draw the same text.
const std::string& InterleavedUtf8() {
  static const std::string text = [] {
    std::mt19937 rng(15);
    const auto below = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    std::string out;
    for (;;) {
      const std::uint32_t draw = below(100);
      std::uint32_t code;
      if (draw < 45) {
        const std::uint32_t letter = below(53);
        code = letter == 52 ? ' ' : letter < 26 ? 'a' + letter : 'A' + (letter - 26);
      } else if (draw < 70) {
        code = 0xC0 + below(0x180 - 0xC0);
      } else if (draw < 90) {
        code = 0x4E00 + below(0xA000 - 0x4E00);
      } else {
        code = 0x1F300 + below(0x1F650 - 0x1F300);
      }
      char bytes[6];
      u32 len = sizeof bytes;
      UCS4CharToUTF8Chars(bytes, &len, code);
      if (out.size() + len > kTextBytes) break;
      out.append(bytes, len);
    }
    out.resize(kTextBytes, ' ');
    return out;
  }();
  return text;
}

// The text as ustring with its zero unit, from the library (checked against iconv below).
std::vector<ustring> AsUnits(const std::string& utf8) {
  u32 size = 0;
  UTF8StrToUCS2Str(nullptr, &size, utf8.c_str());
  std::vector<ustring> units(size / 2);
  UTF8StrToUCS2Str(units.data(), &size, utf8.c_str());
  return units;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts inBytes at in; returns the bytes written, or -1.
  std::ptrdiff_t Convert(const void* in, std::size_t inBytes, void* out, std::size_t outBytes) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = static_cast<char*>(const_cast<void*>(in));
    char* dst = static_cast<char*>(out);
    const std::size_t room = outBytes;
    if (iconv(cd_, &src, &inBytes, &dst, &outBytes) == static_cast<std::size_t>(-1)) return -1;
    return static_cast<std::ptrdiff_t>(room - outBytes);
  }

 private:
  iconv_t cd_;
};

void Utf8ToUcs2Library(benchmark::State& state, const std::string& text) {
  std::vector<ustring> out(text.size() + 1);
  const u32 capacity = static_cast<u32>(out.size() * 2);
  for (auto _ : state) {
    u32 size = capacity;
    if (UTF8StrToUCS2Str(out.data(), &size, text.c_str()) != SUPT_STATUS_SUCCESS) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Utf8ToUcs2Iconv(benchmark::State& state, const std::string& text) {
  Iconv cd("UTF-16LE", "UTF-8");
  std::vector<ustring> out(text.size() + 1);
  const std::vector<ustring> expected = AsUnits(text);
  if (!cd.ok() || cd.Convert(text.data(), text.size(), out.data(), out.size() * 2) !=
                      static_cast<std::ptrdiff_t>((expected.size() - 1) * 2) ||
      std::memcmp(out.data(), expected.data(), (expected.size() - 1) * 2) != 0) {
    state.SkipWithError("iconv and the library disagree");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(cd.Convert(text.data(), text.size(), out.data(), out.size() * 2));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Ucs2ToUtf8Library(benchmark::State& state, const std::string& text) {
  const std::vector<ustring> units = AsUnits(text);
  std::string out(text.size() + 1, '\0');
  for (auto _ : state) {
    u32 size = static_cast<u32>(out.size());
    if (UCS2StrToUTF8Str(out.data(), &size, units.data()) != SUPT_STATUS_SUCCESS) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (std::strcmp(out.c_str(), text.c_str()) != 0) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (units.size() - 1) * 2));
}

void Ucs2ToUtf8Iconv(benchmark::State& state, const std::string& text) {
  Iconv cd("UTF-8", "UTF-16LE");
  const std::vector<ustring> units = AsUnits(text);
  const std::size_t inBytes = (units.size() - 1) * 2;
  std::string out(text.size() + 1, '\0');
  if (!cd.ok() || cd.Convert(units.data(), inBytes, out.data(), out.size()) !=
                      static_cast<std::ptrdiff_t>(text.size()) ||
      out.compare(0, text.size(), text) != 0) {
    state.SkipWithError("iconv and the library disagree");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(cd.Convert(units.data(), inBytes, out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inBytes));
}

void BM_Utf8ToUcs2Ascii_Library(benchmark::State& s) { Utf8ToUcs2Library(s, AsciiUtf8()); }
void BM_Utf8ToUcs2Ascii_Iconv(benchmark::State& s) { Utf8ToUcs2Iconv(s, AsciiUtf8()); }
void BM_Utf8ToUcs2Mixed_Library(benchmark::State& s) { Utf8ToUcs2Library(s, MixedUtf8()); }
void BM_Utf8ToUcs2Mixed_Iconv(benchmark::State& s) { Utf8ToUcs2Iconv(s, MixedUtf8()); }
void BM_Ucs2ToUtf8Ascii_Library(benchmark::State& s) { Ucs2ToUtf8Library(s, AsciiUtf8()); }
void BM_Ucs2ToUtf8Ascii_Iconv(benchmark::State& s) { Ucs2ToUtf8Iconv(s, AsciiUtf8()); }
void BM_Ucs2ToUtf8Mixed_Library(benchmark::State& s) { Ucs2ToUtf8Library(s, MixedUtf8()); }
void BM_Ucs2ToUtf8Mixed_Iconv(benchmark::State& s) { Ucs2ToUtf8Iconv(s, MixedUtf8()); }

void BM_Utf8ToUcs2Interleaved_Library(benchmark::State& s) {
  Utf8ToUcs2Library(s, InterleavedUtf8());
}
void BM_Utf8ToUcs2Interleaved_Iconv(benchmark::State& s) { Utf8ToUcs2Iconv(s, InterleavedUtf8()); }
void BM_Ucs2ToUtf8Interleaved_Library(benchmark::State& s) {
  Ucs2ToUtf8Library(s, InterleavedUtf8());
}
void BM_Ucs2ToUtf8Interleaved_Iconv(benchmark::State& s) { Ucs2ToUtf8Iconv(s, InterleavedUtf8()); }

BENCHMARK(BM_Utf8ToUcs2Ascii_Library);
BENCHMARK(BM_Utf8ToUcs2Ascii_Iconv);
BENCHMARK(BM_Utf8ToUcs2Mixed_Library);
BENCHMARK(BM_Utf8ToUcs2Mixed_Iconv);
BENCHMARK(BM_Ucs2ToUtf8Ascii_Library);
BENCHMARK(BM_Ucs2ToUtf8Ascii_Iconv);
BENCHMARK(BM_Ucs2ToUtf8Mixed_Library);
BENCHMARK(BM_Ucs2ToUtf8Mixed_Iconv);
BENCHMARK(BM_Utf8ToUcs2Interleaved_Library);
BENCHMARK(BM_Utf8ToUcs2Interleaved_Iconv);
BENCHMARK(BM_Ucs2ToUtf8Interleaved_Library);
BENCHMARK(BM_Ucs2ToUtf8Interleaved_Iconv);

}  // namespace
