// Sized-string records: allocation, release, the growth rule at its boundaries, and what
// happens when a buffer cannot grow.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pyxcfl/sstr.h"

namespace {

// Goes by strLen and not by a terminator, so a wrong length in the record shows up as a wrong
// text.
std::string TextOf(const SSUTF8Str& ss) {
  return std::string(reinterpret_cast<const char*>(ss.pStr), ss.strLen);
}

// allocSize counts bytes in both kinds of record and includes the terminator: 6 bytes in the
// 16-bit record hold two units of text and a zero unit. A fresh record already reads as empty
// text, which is what lets an append follow directly.
TEST(SizedStringRecord, AllocHoldsAnEmptyTextOfTheAskedCapacity) {
  SSUTF8Str utf8{};
  ASSERT_NE(SSUTF8StrAlloc(&utf8, 16), nullptr);
  EXPECT_EQ(utf8.allocSize, 16u);
  EXPECT_EQ(utf8.strLen, 0u);
  EXPECT_EQ(utf8.pStr[0], 0);
  SSUTF8StrFree(&utf8);
  EXPECT_EQ(utf8.pStr, nullptr);
  EXPECT_EQ(utf8.allocSize, 0u);
  EXPECT_EQ(utf8.strLen, 0u);

  SSUCS2Str ucs2{};
  ASSERT_NE(SSUCS2StrAlloc(&ucs2, 6), nullptr);
  EXPECT_EQ(ucs2.allocSize, 6u);
  EXPECT_EQ(ucs2.strLen, 0u);
  EXPECT_EQ(ucs2.pStr[0], 0);
  SSUCS2StrFree(&ucs2);
  EXPECT_EQ(ucs2.pStr, nullptr);
  EXPECT_EQ(ucs2.allocSize, 0u);
}

// The old pointer addresses a local variable, so this holds only while allocation overwrites pStr
// without freeing what was there. A caller that reuses a record has to free it first. Sizes 77 and
// 5 are made up to show that nothing but pStr is written.
TEST(SizedStringRecord, SizeZeroLeavesNoBufferAndTheOtherFieldsAlone) {
  u8 stale = 0;
  SSUTF8Str utf8{&stale, 77, 5};
  EXPECT_EQ(SSUTF8StrAlloc(&utf8, 0), nullptr);
  EXPECT_EQ(utf8.pStr, nullptr);
  EXPECT_EQ(utf8.allocSize, 77u);
  EXPECT_EQ(utf8.strLen, 5u);

  ustring staleUnit = 0;
  SSUCS2Str ucs2{&staleUnit, 77, 5};
  EXPECT_EQ(SSUCS2StrAlloc(&ucs2, 0), nullptr);
  EXPECT_EQ(ucs2.pStr, nullptr);
  EXPECT_EQ(ucs2.allocSize, 77u);
}

// A 16-bit terminator takes two bytes, so a capacity of 1 could not hold even empty text.
TEST(SizedStringRecord, UnitRecordOfOneByteIsRaisedToHoldItsTerminator) {
  SSUCS2Str ucs2{};
  ASSERT_NE(SSUCS2StrAlloc(&ucs2, 1), nullptr);
  EXPECT_EQ(ucs2.allocSize, 2u);
  EXPECT_EQ(ucs2.pStr[0], 0);
  const ustring a[] = {'a', 0};
  // A length of 0 makes the append take the source up to its own terminator, here one unit. The
  // need is (0 + 1 + 1) * 2 = 4 bytes, and doubling the 2 bytes gives the same 4.
  ASSERT_NE(SSUCS2StrNCatUCS2Str(&ucs2, a, 0), nullptr);
  EXPECT_EQ(ucs2.strLen, 1u);
  EXPECT_EQ(ucs2.allocSize, 4u);
  SSUCS2StrFree(&ucs2);

  // The byte record needs no such raise, as one byte is enough for its terminator.
  SSUTF8Str utf8{};
  ASSERT_NE(SSUTF8StrAlloc(&utf8, 1), nullptr);
  EXPECT_EQ(utf8.allocSize, 1u);
  SSUTF8StrFree(&utf8);
}

TEST(SizedStringRecord, NullRecordsAreRefused) {
  EXPECT_EQ(SSUTF8StrAlloc(nullptr, 8), nullptr);
  EXPECT_EQ(SSUCS2StrAlloc(nullptr, 8), nullptr);
  SSUTF8StrFree(nullptr);
  SSUCS2StrFree(nullptr);
  SSUTF8Str empty{};
  SSUTF8StrFree(&empty);  // no buffer: nothing to free
}

// ---- Growth ----

struct GrowthCase {
  const char* what;
  // Starting capacity in bytes, terminator included.
  u32 allocSize;
  u32 heldBytes;    // text already in the record
  // Must not be 0: that length would make the append look for a terminator, and the filler has
  // none.
  u32 appendBytes;  // one further append
  u32 expectedAllocSize;
};

class Utf8Growth : public testing::TestWithParam<GrowthCase> {};

// GoogleTest finds this overload by argument lookup and prints the case's text in place of the raw
// bytes of the struct.
void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.what; }

// The rule: text plus terminator that fits leaves the capacity alone. Otherwise the new capacity
// is the larger of the need and the grown size, which is double up to 0xFFFFF and 125/100 of the
// old one from 0x100000 on.
TEST_P(Utf8Growth, FollowsTheRule) {
  const GrowthCase& c = GetParam();
  const std::vector<char> filler(c.heldBytes > c.appendBytes ? c.heldBytes : c.appendBytes, 'x');
  SSUTF8Str ss{};
  ASSERT_NE(SSUTF8StrAlloc(&ss, c.allocSize), nullptr);
  if (c.heldBytes != 0) {
    ASSERT_NE(SSUTF8StrNCatUTF8Str(&ss, filler.data(), c.heldBytes), nullptr);
  }
  // The expected capacity is worked out from the starting one, so growth during the first append
  // would make the case test a different step.
  ASSERT_EQ(ss.allocSize, c.allocSize) << "the held text fits without growth";
  // The append may move the buffer, so its result is compared with pStr as it stands afterwards.
  u8* result = SSUTF8StrNCatUTF8Str(&ss, filler.data(), c.appendBytes);
  EXPECT_EQ(result, ss.pStr);
  EXPECT_EQ(ss.allocSize, c.expectedAllocSize);
  EXPECT_EQ(ss.strLen, c.heldBytes + c.appendBytes);
  EXPECT_EQ(ss.pStr[ss.strLen], 0);
  SSUTF8StrFree(&ss);
}

// Worked needs: 60 + 3 + 1 = 64 fits, 60 + 10 + 1 = 71 doubles 64 to 128, and 200 + 1 = 201
// exceeds that double. At 0x100001 a quarter more is 1310721.25, cut to 1310721, which is
// 0x140001.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Utf8Growth,
    testing::Values(GrowthCase{"exact fit does not grow", 64, 60, 3, 64},
                    GrowthCase{"small buffer doubles", 64, 60, 10, 128},
                    GrowthCase{"need beyond double wins", 64, 0, 200, 201},
                    GrowthCase{"0xFFFFF still doubles", 0xFFFFF, 0xFFFFE, 1, 0x1FFFFE},
                    GrowthCase{"0x100000 grows a quarter", 0x100000, 0xFFFFF, 1, 0x140000},
                    GrowthCase{"quarter rounds down", 0x100001, 0x100000, 1, 0x140001},
                    GrowthCase{"need beyond a quarter wins", 0x100000, 0, 0x200000, 0x200001}),
    [](const testing::TestParamInfo<GrowthCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "small buffer
      // doubles" becomes "small_buffer_doubles". Two descriptions that differ only in punctuation
      // would collide.
      std::string name = info.param.what;
      for (char& ch : name) {
        // isalnum is undefined for negative values other than EOF, which a plain char may hold.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(Ucs2Growth, CountsBytesOfUnits) {
  // Has no terminator, so lengths of 0 are kept away from the append by the two checks in the
  // loop.
  const std::vector<ustring> filler(0x80000, 'x');
  struct Case {
    // The capacities are in bytes and the text lengths in 16-bit units.
    u32 allocSize, heldUnits, appendUnits, expected;
  };
  // The held text alone just fits in the large cases: (0x7FFFE + 1) * 2 = 0xFFFFE within 0xFFFFF,
  // and (0x7FFFF + 1) * 2 = 0x100000 exactly. One more unit then forces the growth.
  const Case cases[] = {
      {64, 31, 0, 64},             // (31 + 0 + 1) * 2 = 64: fits
      {64, 31, 1, 128},            // 66 bytes: doubles
      {64, 0, 100, 202},           // the need wins
      {0xFFFFF, 0x7FFFE, 1, 0x1FFFFE},  // 0x100000 bytes needed, still doubling
      {0x100000, 0x7FFFF, 1, 0x140000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.allocSize << " " << c.heldUnits << "+" << c.appendUnits);
    SSUCS2Str ss{};
    ASSERT_NE(SSUCS2StrAlloc(&ss, c.allocSize), nullptr);
    if (c.heldUnits != 0) SSUCS2StrNCatUCS2Str(&ss, filler.data(), c.heldUnits);
    ASSERT_EQ(ss.allocSize, c.allocSize);
    if (c.appendUnits != 0) {
      EXPECT_EQ(SSUCS2StrNCatUCS2Str(&ss, filler.data(), c.appendUnits), ss.pStr);
    }
    EXPECT_EQ(ss.allocSize, c.expected);
    EXPECT_EQ(ss.strLen, c.heldUnits + c.appendUnits);
    EXPECT_EQ(ss.pStr[ss.strLen], 0);
    SSUCS2StrFree(&ss);
  }
}

TEST(SizedStringGrowth, RepeatedAppendsKeepTheRuleAcrossTheMebibyte) {
  // 1 KiB appends from 2 KiB: capacities double to 0x100000, then grow by a quarter.
  const std::vector<char> kib(1024, 'k');
  SSUTF8Str ss{};
  ASSERT_NE(SSUTF8StrAlloc(&ss, 2048), nullptr);
  // Keeps one entry for each change of capacity, so the whole sequence can be compared and not
  // only its end.
  std::vector<u32> capacities{ss.allocSize};
  for (int i = 0; i < 4096; ++i) {
    SSUTF8StrNCatUTF8Str(&ss, kib.data(), 1024);
    if (ss.allocSize != capacities.back()) capacities.push_back(ss.allocSize);
  }
  EXPECT_EQ(ss.strLen, 4096u * 1024);
  std::vector<u32> expected;
  for (u64 c = 2048;; c = c <= 0xFFFFF ? c * 2 : c * 125 / 100) {
    expected.push_back(static_cast<u32>(c));
    // The last capacity has to hold 4 MiB and a terminator. From 0x100000 the quarter steps run
    // 1310720, 1638400, 2048000 and so on up to 5000000, the first that is large enough.
    if (c >= 4096u * 1024 + 1) break;
  }
  EXPECT_EQ(capacities, expected);
  SSUTF8StrFree(&ss);
}

TEST(SizedStringGrowth, TextPastFourGibibytesIsRefusedUntouched) {
  // The lengths are made up: the append must give up before it touches the buffer.
  u8 buffer[16] = {'a', 0};
  // 0xFFFFFFF0 + 19 + 1 is 2^32 + 4. Reduced to 32 bits the need would be 4, which seems to fit in
  // 16 bytes, so the sum must be checked at greater width.
  SSUTF8Str utf8{buffer, sizeof buffer, 0xFFFFFFF0u};
  EXPECT_EQ(SSUTF8StrNCatUTF8Str(&utf8, "0123456789abcdefXYZ", 19), buffer);
  EXPECT_EQ(utf8.strLen, 0xFFFFFFF0u);
  EXPECT_EQ(utf8.allocSize, sizeof buffer);

  ustring units[8] = {'a', 0};
  // Here the doubling to bytes overflows: (0x7FFFFFFF + 1 + 1) * 2 = 2^32 + 2. The refusal returns
  // the old buffer just as a success without a move would, so a caller can tell them apart only by
  // strLen.
  SSUCS2Str ucs2{units, sizeof units, 0x7FFFFFFFu};
  const ustring one[] = {'b', 0};
  EXPECT_EQ(SSUCS2StrNCatUCS2Str(&ucs2, one, 1), units);
  EXPECT_EQ(ucs2.strLen, 0x7FFFFFFFu);
  EXPECT_EQ(ucs2.allocSize, sizeof units);
}

// The source lies inside the buffer that has to grow. Once the buffer moves, the old source
// address is no longer valid, so the append must not read through it afterwards.
TEST(SizedStringGrowth, TextAppendedToItselfSurvivesTheMove) {
  SSUTF8Str ss{};
  // Four bytes hold "ab" and its terminator. The first self-append needs 2 + 2 + 1 = 5, so growth
  // starts at once.
  ASSERT_NE(SSUTF8StrAlloc(&ss, 4), nullptr);
  SSUTF8StrNCatUTF8Str(&ss, "ab", 0);
  for (int i = 0; i < 12; ++i) {
    SSUTF8StrNCatUTF8Str(&ss, reinterpret_cast<const char*>(ss.pStr), ss.strLen);
  }
  ASSERT_EQ(ss.strLen, 2u << 12);
  std::string expected;
  for (int i = 0; i < 1 << 12; ++i) expected += "ab";
  EXPECT_EQ(TextOf(ss), expected);
  SSUTF8StrFree(&ss);

  SSUCS2Str units{};
  ASSERT_NE(SSUCS2StrAlloc(&units, 4), nullptr);
  const ustring xy[] = {'x', 'y', 0};
  SSUCS2StrNCatUCS2Str(&units, xy, 0);
  // Ten doublings of two units give 2 << 10 = 2048.
  for (int i = 0; i < 10; ++i) SSUCS2StrNCatUCS2Str(&units, units.pStr, units.strLen);
  ASSERT_EQ(units.strLen, 2u << 10);
  for (u32 i = 0; i < units.strLen; ++i) ASSERT_EQ(units.pStr[i], i % 2 == 0 ? 'x' : 'y');
  SSUCS2StrFree(&units);
}

// ---- Out of memory (a child process under an address-space limit) ----

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// Runs body in a child whose address space may grow only by headroom bytes beyond what it
// uses now; the exit status of body, or -1 when the child died or overran the bound.
int RunUnderAddressLimit(std::size_t headroom, const std::function<int()>& body) {
  // The limit is set in a forked child because it would otherwise bind the whole test process and
  // make later allocations fail.
  const pid_t pid = fork();
  if (pid == 0) {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    // The first number in statm is the total size of the address space in pages, hence the
    // multiplication by the page size.
    statm >> pages;
    const rlim_t limit = pages * sysconf(_SC_PAGESIZE) + headroom;
    const rlimit bound{limit, limit};
    // 100 lies outside the codes the bodies return, so a limit that could not be set is not
    // mistaken for a failed check.
    if (!statm || setrlimit(RLIMIT_AS, &bound) != 0) _exit(100);
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which could print its pending output twice.
    _exit(body());
  }
  if (pid < 0) return -1;
  // 30000 waits of a millisecond bound a hanging child to about half a minute, or somewhat more as
  // sleeps run over.
  for (int waited = 0; waited < 30000; ++waited) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  // Collects the killed child so that it does not stay behind as a zombie.
  waitpid(pid, nullptr, 0);
  return -1;
}

// Three times the headroom. The tests allocate their input before the fork, so it counts toward
// the child's starting size and only what the tested functions allocate uses up the 32 MiB.
constexpr std::size_t kBigBlock = std::size_t{96} << 20;
constexpr std::size_t kHeadroom = std::size_t{32} << 20;

TEST(SizedStringMemory, AppendThatCannotGrowLeavesTheRecordAsItWas) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves the address space";
  std::vector<char> big(kBigBlock, 'b');
  // The body reports by number which check failed, since a GoogleTest failure recorded in the
  // child would not reach the parent.
  const int result = RunUnderAddressLimit(kHeadroom, [&big] {
    SSUTF8Str ss{};
    if (SSUTF8StrAlloc(&ss, 16) == nullptr) return 1;
    SSUTF8StrNCatUTF8Str(&ss, "abc", 0);
    u8* before = ss.pStr;
    if (SSUTF8StrNCatUTF8Str(&ss, big.data(), static_cast<u32>(big.size())) != before) return 2;
    if (ss.strLen != 3 || ss.allocSize != 16 || std::strcmp((char*)ss.pStr, "abc") != 0) return 3;
    SSUTF8StrFree(&ss);
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST(SizedStringMemory, DumpThatCannotFinishIsTakenBackAndReported) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves the address space";
  std::vector<u8> big(kBigBlock / 8, 0x41);  // a dump of about 60 MiB
  const int result = RunUnderAddressLimit(kHeadroom, [&big] {
    SSUTF8Str ss{};
    if (SSUTF8StrAlloc(&ss, 64) == nullptr) return 1;
    SSUTF8StrNCatUTF8Str(&ss, "head", 0);
    // Part of the dump may already be appended when memory runs out. The record must then be cut
    // back to "head" with its terminator; its capacity is not compared, as it may have grown on
    // the way.
    if (BufToSSUTF8Str(&ss, big.data(), static_cast<u32>(big.size()), 0) != SUPT_STATUS_FAILURE) {
      return 2;
    }
    if (ss.strLen != 4 || std::strcmp((char*)ss.pStr, "head") != 0) return 3;
    // Goes in as the input size and would come out as the text size, so it must still be the input
    // size after a failure.
    u32 size = static_cast<u32>(big.size());
    if (BinaryToUTF8HexDump(big.data(), &size, 0) != nullptr) return 4;
    if (size != big.size()) return 5;
    SSUCS2Str units{};
    if (SSUCS2StrAlloc(&units, 64) == nullptr) return 6;
    if (BufToSSUCS2Str(&units, big.data(), static_cast<u32>(big.size()), 0) !=
        SUPT_STATUS_FAILURE) {
      return 7;
    }
    if (units.strLen != 0) return 8;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST(SizedStringMemory, EscapeThatCannotGrowFails) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves the address space";
  std::vector<ustring> big(kBigBlock / 8, 0x00E9);  // 12 Mi units, 72 MiB escaped
  big.back() = 0;
  const int result = RunUnderAddressLimit(kHeadroom, [&big] {
    u32 size = 0;
    // A null destination does not avoid the allocation: the query fails as well when the work
    // buffer cannot grow, and size keeps its 0.
    return UCS2ToEscape(nullptr, &size, big.data()) == SUPT_STATUS_FAILURE && size == 0 ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
