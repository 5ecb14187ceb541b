#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "pyxcfl/unicode.h"

namespace {

using Units = std::vector<u16>;
using Bytes = std::vector<u8>;

// ---- The character-by-character walk, made only of the single-character functions ----

SUPT_STATUS WalkUcs2ToUtf8(astring* dest, u32* pSize, const ustring* src) {
  u64 written = 0;
  for (const ustring* p = src; *p != 0;) {
    u32 ch = *p;
    if (*p >= 0xD800 && *p <= 0xDFFF) {
      const SUPT_STATUS status = UTF16CharsToUCS4Char(&ch, p);
      if (status != SUPT_STATUS_SUCCESS) return status;
      p += 2;
    } else {
      ++p;
    }
    u32 room = dest == nullptr || written > *pSize ? 0 : static_cast<u32>(*pSize - written);
    const SUPT_STATUS status =
        UCS4CharToUTF8Chars(dest == nullptr ? nullptr : dest + written, &room, ch);
    if (status != SUPT_STATUS_SUCCESS) return status;
    written += room;
  }
  const u64 required = written + 1;
  if (dest != nullptr && *pSize < required) return SUPT_STATUS_BUFFER_TOO_SMALL;
  if (dest != nullptr) dest[written] = 0;
  *pSize = static_cast<u32>(required);
  return SUPT_STATUS_SUCCESS;
}

SUPT_STATUS WalkUtf8ToUcs2(ustring* dest, u32* pSize, const astring* src) {
  u64 written = 0;
  for (const astring* p = src; *p != 0;) {
    u32 ch = 0;
    u32 used = 0;
    SUPT_STATUS status = UTF8CharsToUCS4Char(&ch, p, &used);
    if (status != SUPT_STATUS_SUCCESS) return status;
    u32 room = dest == nullptr || written > *pSize ? 0 : static_cast<u32>((*pSize - written) / 2);
    status = UCS4CharToUTF16Chars(dest == nullptr ? nullptr : dest + written / 2, &room, ch);
    if (status != SUPT_STATUS_SUCCESS) return status;
    written += 2 * room;
    p += used;
  }
  const u64 required = written + 2;
  if (dest != nullptr && *pSize < required) return SUPT_STATUS_BUFFER_TOO_SMALL;
  if (dest != nullptr) dest[written / 2] = 0;
  *pSize = static_cast<u32>(required);
  return SUPT_STATUS_SUCCESS;
}

// ---- Helpers ----

struct Result {
  SUPT_STATUS status;
  u32 size;
  Bytes bytes;  // the destination up to the reported size, on success
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* os) {
  *os << "status " << r.status << " size " << r.size << " bytes " << r.bytes.size();
}

constexpr u32 kQuery = 0xFFFFFFFF;  // capacity meaning "null destination"

template <typename Fn, typename Src>
Result Convert(Fn fn, const Src* src, u32 capacity, std::size_t unitBytes) {
  // One extra unit of slack, filled with a marker, shows writes past the capacity.
  std::vector<u8> dest(capacity == kQuery ? 0 : capacity + 2 * unitBytes, 0xA5);
  u32 size = capacity == kQuery ? 12345 : capacity;
  Result r{};
  if constexpr (std::is_same_v<Src, ustring>) {
    r.status = fn(capacity == kQuery ? nullptr : reinterpret_cast<astring*>(dest.data()), &size, src);
  } else {
    r.status = fn(capacity == kQuery ? nullptr : reinterpret_cast<ustring*>(dest.data()), &size, src);
  }
  r.size = size;
  if (capacity != kQuery) {
    // Nothing is written past the capacity, nor, on success, past the result.
    const std::size_t untouched = r.status == SUPT_STATUS_SUCCESS ? size : capacity;
    for (std::size_t i = untouched; i < dest.size(); ++i) {
      EXPECT_EQ(dest[i], 0xA5) << "write past " << untouched << " at " << i;
    }
    if (r.status == SUPT_STATUS_SUCCESS) r.bytes.assign(dest.begin(), dest.begin() + size);
  }
  return r;
}

Result ToUtf8(const Units& units, u32 capacity) {
  Units src = units;
  src.push_back(0);
  return Convert(UCS2StrToUTF8Str, src.data(), capacity, 1);
}

Result ToUcs2(const Bytes& bytes, u32 capacity) {
  std::string src(bytes.begin(), bytes.end());
  return Convert(UTF8StrToUCS2Str, src.c_str(), capacity, 2);
}

Bytes WithNul(Bytes b) {
  b.push_back(0);
  return b;
}

Bytes UnitBytes(Units u) {
  u.push_back(0);
  Bytes b(u.size() * 2);
  std::memcpy(b.data(), u.data(), b.size());
  return b;
}

// ---- ustring to UTF-8 ----

struct Ucs2Case {
  const char* name;
  Units src;
  SUPT_STATUS status;
  Bytes utf8;  // without the terminator
};

class Ucs2ToUtf8 : public ::testing::TestWithParam<Ucs2Case> {};

void PrintTo(const Ucs2Case& c, std::ostream* os) { *os << c.name; }

TEST_P(Ucs2ToUtf8, QueryExactAndOneShort) {
  const Ucs2Case& c = GetParam();
  if (c.status != SUPT_STATUS_SUCCESS) {
    EXPECT_EQ(ToUtf8(c.src, kQuery), (Result{c.status, 12345, {}}));
    EXPECT_EQ(ToUtf8(c.src, 64), (Result{c.status, 64, {}}));
    return;
  }
  const u32 need = static_cast<u32>(c.utf8.size() + 1);
  EXPECT_EQ(ToUtf8(c.src, kQuery), (Result{SUPT_STATUS_SUCCESS, need, {}}));
  EXPECT_EQ(ToUtf8(c.src, need), (Result{SUPT_STATUS_SUCCESS, need, WithNul(c.utf8)}));
  EXPECT_EQ(ToUtf8(c.src, need + 7), (Result{SUPT_STATUS_SUCCESS, need, WithNul(c.utf8)}));
  EXPECT_EQ(ToUtf8(c.src, need - 1), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, need - 1, {}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ucs2ToUtf8,
    ::testing::Values(
        Ucs2Case{"Empty", {}, SUPT_STATUS_SUCCESS, {}},
        Ucs2Case{"Boundaries", {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, SUPT_STATUS_SUCCESS,
                 {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
        Ucs2Case{"Pair", {0x41, 0xD83D, 0xDE00}, SUPT_STATUS_SUCCESS, {0x41, 0xF0, 0x9F, 0x98, 0x80}},
        Ucs2Case{"PairEdges", {0xD800, 0xDC00, 0xDBFF, 0xDFFF}, SUPT_STATUS_SUCCESS,
                 {0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}},
        Ucs2Case{"LongAscii", Units(40, 'x'), SUPT_STATUS_SUCCESS, Bytes(40, 'x')},
        Ucs2Case{"LoneLow", {0x41, 0xDC00}, SUPT_STATUS_INVALID_DATA, {}},
        Ucs2Case{"HighAtEnd", {0x41, 0x42, 0xD800}, SUPT_STATUS_INVALID_DATA, {}},
        Ucs2Case{"HighThenAscii", {0xD800, 0x41}, SUPT_STATUS_INVALID_DATA, {}},
        Ucs2Case{"HighHigh", {0xDBFF, 0xDBFF, 0xDC00}, SUPT_STATUS_INVALID_DATA, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ucs2ToUtf8, NullArgumentsAndZeroCapacity) {
  const ustring src[] = {0x41, 0};
  char dest[4];
  u32 size = sizeof dest;
  EXPECT_EQ(UCS2StrToUTF8Str(dest, &size, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UCS2StrToUTF8Str(dest, nullptr, src), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ToUtf8({}, 0), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, 0, {}}));
}

// A short destination is reported at the first character that fails, whatever comes later.
TEST(Ucs2ToUtf8, FirstFailureWins) {
  EXPECT_EQ(ToUtf8({0x41, 0x42, 0xDC00}, 1).status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(ToUtf8({0x41, 0xDC00, 0x42}, 2).status, SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(ToUtf8({0x41, 0xDC00}, 2).status, SUPT_STATUS_INVALID_DATA);
}

// ---- UTF-8 to ustring ----

struct Utf8Case {
  const char* name;
  Bytes src;
  SUPT_STATUS status;
  Units ucs2;  // without the terminator
};

class Utf8ToUcs2 : public ::testing::TestWithParam<Utf8Case> {};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

TEST_P(Utf8ToUcs2, QueryExactAndOneShort) {
  const Utf8Case& c = GetParam();
  if (c.status != SUPT_STATUS_SUCCESS) {
    EXPECT_EQ(ToUcs2(c.src, kQuery), (Result{c.status, 12345, {}}));
    EXPECT_EQ(ToUcs2(c.src, 64), (Result{c.status, 64, {}}));
    return;
  }
  const u32 need = static_cast<u32>(c.ucs2.size() * 2 + 2);
  EXPECT_EQ(ToUcs2(c.src, kQuery), (Result{SUPT_STATUS_SUCCESS, need, {}}));
  EXPECT_EQ(ToUcs2(c.src, need), (Result{SUPT_STATUS_SUCCESS, need, UnitBytes(c.ucs2)}));
  EXPECT_EQ(ToUcs2(c.src, need + 3), (Result{SUPT_STATUS_SUCCESS, need, UnitBytes(c.ucs2)}));
  EXPECT_EQ(ToUcs2(c.src, need - 1), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, need - 1, {}}));
  EXPECT_EQ(ToUcs2(c.src, need - 2), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, need - 2, {}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUcs2,
    ::testing::Values(
        Utf8Case{"Empty", {}, SUPT_STATUS_SUCCESS, {}},
        Utf8Case{"Boundaries",
                 {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF},
                 SUPT_STATUS_SUCCESS, {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}},
        Utf8Case{"Supplementary", {0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF},
                 SUPT_STATUS_SUCCESS, {0xD800, 0xDC00, 0xDBFF, 0xDFFF}},
        Utf8Case{"EncodedSurrogateKept", {0xED, 0xA0, 0x80}, SUPT_STATUS_SUCCESS, {0xD800}},
        Utf8Case{"UncheckedContinuation", {0xC3, 0x41, 0x42}, SUPT_STATUS_SUCCESS, {0xC1, 0x42}},
        Utf8Case{"OverlongNulIsAUnit", {0x61, 0xC0, 0x80, 0x62}, SUPT_STATUS_SUCCESS,
                 {0x61, 0x00, 0x62}},
        Utf8Case{"LongAscii", Bytes(40, 'y'), SUPT_STATUS_SUCCESS, Units(40, 'y')},
        Utf8Case{"BeyondUnicode", {0x41, 0xF4, 0x90, 0x80, 0x80}, SUPT_STATUS_INVALID_DATA, {}},
        Utf8Case{"FiveByte", {0xF8, 0x88, 0x80, 0x80, 0x80}, SUPT_STATUS_INVALID_DATA, {}},
        Utf8Case{"CutAtEnd", {0x41, 0xE2, 0x82}, SUPT_STATUS_INVALID_DATA, {}},
        Utf8Case{"StrayContinuation", {0x41, 0x80, 0x41}, SUPT_STATUS_INVALID_DATA, {}},
        Utf8Case{"LeadFF", {0xFF, 0x41, 0x41, 0x41, 0x41, 0x41}, SUPT_STATUS_INVALID_DATA, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8ToUcs2, NullArgumentsAndOddCapacity) {
  ustring dest[4];
  u32 size = sizeof dest;
  EXPECT_EQ(UTF8StrToUCS2Str(dest, &size, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UTF8StrToUCS2Str(dest, nullptr, "a"), SUPT_STATUS_INVALID_ARGUMENT);
  // An odd last byte of capacity holds no unit.
  EXPECT_EQ(ToUcs2({'a'}, 3), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, 3, {}}));
  EXPECT_EQ(ToUcs2({'a'}, 5), (Result{SUPT_STATUS_SUCCESS, 4, UnitBytes({'a'})}));
  EXPECT_EQ(ToUcs2({}, 1), (Result{SUPT_STATUS_BUFFER_TOO_SMALL, 1, {}}));
}

TEST(Utf8ToUcs2, FirstFailureWins) {
  const Bytes pairThenBad = {0xF0, 0x9F, 0x98, 0x80, 0xFF};
  EXPECT_EQ(ToUcs2(pairThenBad, 2).status, SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(ToUcs2(pairThenBad, 6).status, SUPT_STATUS_INVALID_DATA);
  EXPECT_EQ(ToUcs2({0x41, 0xF8, 0x88, 0x80, 0x80, 0x80}, 2).status, SUPT_STATUS_INVALID_DATA);
}

// ---- The block paths against the walk, on random text ----

// Runs of ASCII of every length around the block size, separated by characters of every
// UTF-8 length, by the forms only the lenient decoder takes (overlong, unchecked continuation
// bytes) and, now and then, by malformed bytes.
Bytes RandomUtf8(std::mt19937& rng, bool allowBad) {
  std::uniform_int_distribution<int> pick(0, 99);
  Bytes out;
  const int pieces = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < pieces; ++i) {
    const int kind = pick(rng);
    if (kind < 40) {
      const int run = std::uniform_int_distribution<int>(0, 40)(rng);
      for (int k = 0; k < run; ++k) out.push_back(static_cast<u8>(1 + rng() % 0x7F));
    } else if (kind < 80 || (kind >= 90 && !allowBad)) {
      static const u32 kCodes[] = {0x80, 0xE9, 0x7FF, 0x800, 0x4E2D, 0xD800, 0xDFFF, 0xFFFF,
                                   0x10000, 0x1F600, 0x10FFFF};
      u32 code = kCodes[rng() % std::size(kCodes)];
      if (kind >= 75) code = 1 + rng() % 0x10FFFF;
      char buf[8];
      u32 len = sizeof buf;
      UCS4CharToUTF8Chars(buf, &len, code);
      out.insert(out.end(), buf, buf + len);
    } else if (kind < 85) {
      // Overlong: a value below 0x80 (U+0000 too) in 2 to 6 bytes.
      static const u8 kLeads[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
      const u32 len = 2 + rng() % 5;
      const u32 value = rng() % 0x80;
      out.push_back(static_cast<u8>(kLeads[len] | (len == 2 ? value >> 6 : 0)));
      for (u32 k = len - 1; k > 0; --k) {
        out.push_back(static_cast<u8>(0x80 | (k == 1 ? value & 0x3F : k == 2 ? value >> 6 : 0)));
      }
    } else if (kind < 90) {
      // A lead byte whose continuation bytes are anything but zero.
      static const u8 kLeads[] = {0xC3, 0xE4, 0xF0, 0xF4};
      const u8 lead = kLeads[rng() % std::size(kLeads)];
      out.push_back(lead);
      const int more = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
      for (int k = 0; k < more; ++k) out.push_back(static_cast<u8>(1 + rng() % 0xFF));
    } else {
      out.push_back(static_cast<u8>(0x80 + rng() % 0x80));  // stray or cut sequence
    }
  }
  return out;
}

Units RandomUnits(std::mt19937& rng, bool allowBad) {
  std::uniform_int_distribution<int> pick(0, 99);
  Units out;
  const int pieces = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < pieces; ++i) {
    const int kind = pick(rng);
    if (kind < 40) {
      const int run = std::uniform_int_distribution<int>(0, 40)(rng);
      for (int k = 0; k < run; ++k) out.push_back(static_cast<u16>(1 + rng() % 0x7F));
    } else if (kind < 70) {
      static const u16 kUnits[] = {0x80, 0xE9, 0x7FF, 0x800, 0x4E2D, 0xD7FF, 0xE000, 0xFFFF};
      out.push_back(kUnits[rng() % std::size(kUnits)]);
    } else if (kind < 90 || !allowBad) {
      out.push_back(static_cast<u16>(0xD800 + rng() % 0x400));
      out.push_back(static_cast<u16>(0xDC00 + rng() % 0x400));
    } else {
      out.push_back(static_cast<u16>(0xD800 + rng() % 0x800));  // lone surrogate
    }
  }
  return out;
}

// Capacities worth trying for a result of `need` bytes: a query, exact, one and two short,
// nothing, and a random one.
std::vector<u32> Capacities(std::mt19937& rng, u32 need) {
  std::vector<u32> caps = {kQuery, need, need + 1, 0, need > 0 ? need - 1 : 0,
                           need > 1 ? need - 2 : 0};
  caps.push_back(static_cast<u32>(rng() % (need + 8)));
  return caps;
}

TEST(BlockPaths, MatchTheWalkOnRandomUtf8) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 4000; ++round) {
    const Bytes bytes = RandomUtf8(rng, round % 3 == 0);
    const std::string src(bytes.begin(), bytes.end());
    const Result walkQuery = Convert(WalkUtf8ToUcs2, src.c_str(), kQuery, 2);
    const u32 need = walkQuery.status == SUPT_STATUS_SUCCESS ? walkQuery.size : 64;
    for (u32 cap : Capacities(rng, need)) {
      ASSERT_EQ(Convert(UTF8StrToUCS2Str, src.c_str(), cap, 2), Convert(WalkUtf8ToUcs2, src.c_str(), cap, 2))
          << "round " << round << " capacity " << cap;
    }
  }
}

TEST(BlockPaths, MatchTheWalkOnRandomUnits) {
  std::mt19937 rng(19937);
  for (int round = 0; round < 4000; ++round) {
    Units src = RandomUnits(rng, round % 3 == 0);
    src.push_back(0);
    const Result walkQuery = Convert(WalkUcs2ToUtf8, src.data(), kQuery, 1);
    const u32 need = walkQuery.status == SUPT_STATUS_SUCCESS ? walkQuery.size : 64;
    for (u32 cap : Capacities(rng, need)) {
      ASSERT_EQ(Convert(UCS2StrToUTF8Str, src.data(), cap, 1), Convert(WalkUcs2ToUtf8, src.data(), cap, 1))
          << "round " << round << " capacity " << cap;
    }
  }
}

// Blocks at every alignment of source and destination.
TEST(BlockPaths, EveryAlignment) {
  std::string ascii(100, 'q');
  for (std::size_t i = 0; i < ascii.size(); ++i) ascii[i] = static_cast<char>('!' + i % 90);
  std::vector<char> srcBuf(ascii.size() + 16);
  std::vector<u16> unitBuf(ascii.size() + 16);
  for (std::size_t shift = 0; shift < 8; ++shift) {
    char* src = srcBuf.data() + shift;
    std::memcpy(src, ascii.c_str(), ascii.size() + 1);
    std::vector<u8> out(2 * ascii.size() + 20);
    u32 size = static_cast<u32>(out.size() - 4);
    ASSERT_EQ(UTF8StrToUCS2Str(reinterpret_cast<ustring*>(out.data() + 2 * (shift % 2)), &size, src),
              SUPT_STATUS_SUCCESS);
    ASSERT_EQ(size, 2 * ascii.size() + 2);
    u16* units = unitBuf.data() + shift;
    std::memcpy(units, out.data() + 2 * (shift % 2), size);
    std::string back(ascii.size() + 8, 'z');
    u32 backSize = static_cast<u32>(back.size());
    ASSERT_EQ(UCS2StrToUTF8Str(back.data() + shift % 3, &backSize, units), SUPT_STATUS_SUCCESS);
    EXPECT_EQ(std::string(back.data() + shift % 3), ascii) << "shift " << shift;
  }
}

// ---- Sizes beyond a u32 ----

// A read-only text of `count` copies of a 1 MiB pattern followed by a zero, mapped from one
// memory file so that it costs 1 MiB however long it is.
class HugeText {
 public:
  HugeText(const void* pattern, std::size_t patternBytes, std::size_t totalBytes) {
    constexpr std::size_t kChunk = 1 << 20;
    const std::size_t chunks = (totalBytes + kChunk) / kChunk + 1;
    fd_ = memfd_create("pyxcfl-huge-text", 0);
    if (fd_ < 0 || ftruncate(fd_, kChunk) != 0) return;
    std::vector<u8> chunk(kChunk);
    for (std::size_t i = 0; i < kChunk; i += patternBytes) std::memcpy(&chunk[i], pattern, patternBytes);
    if (pwrite(fd_, chunk.data(), kChunk, 0) != static_cast<ssize_t>(kChunk)) return;
    length_ = chunks * kChunk;
    void* area = mmap(nullptr, length_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) return;
    base_ = static_cast<u8*>(area);
    for (std::size_t i = 0; i < chunks; ++i) {
      if (mmap(base_ + i * kChunk, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd_, 0) ==
          MAP_FAILED) {
        Release();
        return;
      }
    }
    std::memset(base_ + totalBytes, 0, patternBytes);  // copy-on-write of one page only
  }
  ~HugeText() { Release(); }
  const u8* data() const { return base_; }

 private:
  void Release() {
    if (base_ != nullptr) munmap(base_, length_);
    base_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  u8* base_ = nullptr;
  std::size_t length_ = 0;
};

TEST(HugeSizes, QueryBeyondU32IsBadSize) {
  if constexpr (sizeof(void*) < 8) {
    GTEST_SKIP() << "needs more address space than a 32-bit process has";
  }
  {
    const char a = 'a';
    HugeText text(&a, 1, std::size_t{1} << 31);  // needs 2^32 + 2 bytes as ustring
    ASSERT_NE(text.data(), nullptr);
    u32 size = 7;
    EXPECT_EQ(UTF8StrToUCS2Str(nullptr, &size, reinterpret_cast<const char*>(text.data())),
              SUPT_STATUS_BAD_SIZE);
    EXPECT_EQ(size, 7u);
  }
  {
    const u16 han = 0x4E2D;  // three bytes each as UTF-8
    const u64 units = (u64{1} << 32) / 3 + 1;
    HugeText text(&han, 2, static_cast<std::size_t>(units * 2));
    ASSERT_NE(text.data(), nullptr);
    u32 size = 7;
    EXPECT_EQ(UCS2StrToUTF8Str(nullptr, &size, reinterpret_cast<const ustring*>(text.data())),
              SUPT_STATUS_BAD_SIZE);
    EXPECT_EQ(size, 7u);
  }
}

}  // namespace
