// The size-query property over every function that fills a caller's buffer: the size a query
// reports lets the next call succeed and report that size, a capacity one unit smaller gives
// the function's short-buffer answer, and no call writes past its capacity. A row describes one
// function's conventions and makes its inputs; CheckRow runs the property over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "pyxcfl/types.h"

namespace sizequery {

using Rng = std::mt19937;

// What one call left: its status and the size at its size pointer.
struct Answer {
  s32 status;
  u32 size;
};

// One prepared input of a row. dest is null for a size query in null-destination form; capacity
// is what the size pointer (or size argument) holds on entry, in the row's unit.
using Call = std::function<Answer(void* dest, u32 capacity)>;

struct Input {
  std::string label;
  Call call;
};

// What a successful call into a buffer of the size the query gave reports.
enum class SuccessSize {
  kSame,    // that very size
  kAtMost,  // the size of what it wrote, which may be less: the query gave a fixed minimum
};

// The size a short-buffer answer leaves.
enum class ShortSize {
  kUnchanged,  // the capacity passed in
  kNeed,       // the size the query gave
};

struct ShortAnswer {
  s32 status;
  ShortSize size;
  // The function cuts its result to the capacity and reports success with the cut size
  // (which is the capacity); status and size are then not consulted.
  bool cut = false;
};

struct Row {
  std::string name;
  u32 unitBytes = 1;  // bytes in one unit of the sizes (a UTF-16 unit, a list entry)
  // The query passes a real buffer of queryCapacity units instead of a null destination.
  bool queryWithBuffer = false;
  u32 queryCapacity = 0;
  std::vector<s32> queryStatuses;  // what the query may answer
  SuccessSize success = SuccessSize::kSame;
  std::vector<u32> shortBy = {1};  // units below the size needed that are tried
  u32 minCapacity = 0;             // capacities below this are not tried (they mean a query)
  ShortAnswer shortAnswer;
  // Two calls on the same input give the same result (not so for a new temporary name).
  bool deterministic = true;
  // Builds what the calls need (files, a registry, attached families) for the row's lifetime.
  std::function<std::shared_ptr<void>()> environment;
  std::function<std::vector<Input>(Rng&)> inputs;
};

// Failures name the row, not its bytes.
inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

#if defined(__SANITIZE_ADDRESS__)
// An exact-size heap block: the sanitizer's red zone after it catches any write past it.
constexpr std::size_t kGuardBytes = 0;
#else
constexpr std::size_t kGuardBytes = 64;
#endif
constexpr unsigned char kFillByte = 0x5A;
constexpr unsigned char kGuardByte = 0xA5;

// A heap buffer of a given size followed by a guard region filled with a pattern.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t bytes)
      : bytes_(bytes), block_(static_cast<unsigned char*>(std::malloc(bytes + kGuardBytes))) {
    if (block_ == nullptr) return;
    std::memset(block_, kFillByte, bytes);
    std::memset(block_ + bytes, kGuardByte, kGuardBytes);
  }
  ~GuardedBuffer() { std::free(block_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  void* data() const { return block_; }
  bool GuardIntact() const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      if (block_[bytes_ + i] != kGuardByte) return false;
    }
    return true;
  }

 private:
  std::size_t bytes_;
  unsigned char* block_;
};

inline bool IsOneOf(s32 status, const std::vector<s32>& statuses) {
  for (s32 s : statuses) {
    if (s == status) return true;
  }
  return false;
}

// The property for one input; false after the first failed check.
inline bool CheckInput(const Row& row, const Input& input) {
  SCOPED_TRACE(row.name + ": " + input.label);
  Answer query{};
  if (row.queryWithBuffer) {
    GuardedBuffer buffer(std::size_t{row.queryCapacity} * row.unitBytes);
    query = input.call(buffer.data(), row.queryCapacity);
    EXPECT_TRUE(buffer.GuardIntact()) << "the query wrote past its capacity";
  } else {
    query = input.call(nullptr, row.queryCapacity);
  }
  EXPECT_TRUE(IsOneOf(query.status, row.queryStatuses)) << "query status " << query.status;
  EXPECT_GT(query.size, 0u) << "the query reported no size";
  if (::testing::Test::HasFailure()) return false;
  const u32 need = query.size;

  {
    GuardedBuffer buffer(std::size_t{need} * row.unitBytes);
    const Answer exact = input.call(buffer.data(), need);
    EXPECT_EQ(exact.status, SUPT_STATUS_SUCCESS) << "into the " << need << " the query gave";
    if (row.success == SuccessSize::kSame) {
      EXPECT_EQ(exact.size, need) << "the size after the write differs from the query's";
    } else {
      EXPECT_GT(exact.size, 0u);
      EXPECT_LE(exact.size, need) << "the write reports more than the query's size";
    }
    EXPECT_TRUE(buffer.GuardIntact()) << "a write of the size the query gave overran it";

    // Whole, not cut to fit: a generous buffer receives the same result and the same size.
    if (row.deterministic && exact.status == SUPT_STATUS_SUCCESS && exact.size <= need) {
      const u32 generousCapacity = need + (need < 64 ? 64 : need);
      GuardedBuffer generous(std::size_t{generousCapacity} * row.unitBytes);
      const Answer roomy = input.call(generous.data(), generousCapacity);
      EXPECT_EQ(roomy.status, SUPT_STATUS_SUCCESS) << "into " << generousCapacity;
      EXPECT_EQ(roomy.size, exact.size) << "a larger buffer gets a larger result";
      const std::size_t bytes = std::size_t{exact.size} * row.unitBytes;
      EXPECT_EQ(std::memcmp(generous.data(), buffer.data(), bytes), 0)
          << "the result in the queried size differs from the one in a larger buffer";
    }
  }

  for (u32 by : row.shortBy) {
    if (need < by || need - by < row.minCapacity) continue;
    const u32 capacity = need - by;
    GuardedBuffer buffer(std::size_t{capacity} * row.unitBytes);
    const Answer shortAnswer = input.call(buffer.data(), capacity);
    if (row.shortAnswer.cut) {
      EXPECT_EQ(shortAnswer.status, SUPT_STATUS_SUCCESS) << capacity << " short by " << by;
      EXPECT_EQ(shortAnswer.size, capacity) << "the cut result should fill the capacity";
    } else {
      EXPECT_EQ(shortAnswer.status, row.shortAnswer.status) << capacity << ", short by " << by;
      const u32 expected = row.shortAnswer.size == ShortSize::kNeed ? need : capacity;
      EXPECT_EQ(shortAnswer.size, expected) << "size after a short buffer of " << capacity;
    }
    EXPECT_TRUE(buffer.GuardIntact()) << "a short buffer of " << capacity << " was overrun";
  }
  return !::testing::Test::HasFailure();
}

// A fixed seed per row, so that a failure repeats.
inline u32 SeedOf(const std::string& name) {
  u32 hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return hash;
}

// Runs the property over the row's inputs, stopping at the first input that fails. Returns
// the number of inputs checked.
inline std::size_t CheckRow(const Row& row) {
  std::shared_ptr<void> environment = row.environment ? row.environment() : nullptr;
  if (::testing::Test::HasFatalFailure()) return 0;
  Rng rng(SeedOf(row.name));
  const std::vector<Input> inputs = row.inputs(rng);
  EXPECT_FALSE(inputs.empty()) << row.name << " made no inputs";
  std::size_t checked = 0;
  for (const Input& input : inputs) {
    ++checked;
    if (!CheckInput(row, input)) break;
  }
  return checked;
}

// ---- Generators ----------------------------------------------------------------------------

inline u32 Uniform(Rng& rng, u32 low, u32 high) {
  return std::uniform_int_distribution<u32>(low, high)(rng);
}

// The code points that take 1 to 6 bytes in UTF-8, and the largest of each.
constexpr u32 kUtf8LengthLimits[] = {0x7F, 0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF, 0x7FFFFFFF};

// A code point of a UTF-8 length chosen evenly among those up to maxCode; never 0 and, with
// noSurrogates, never U+D800-U+DFFF.
inline u32 RandomCodePoint(Rng& rng, u32 maxCode, bool noSurrogates) {
  u32 classes = 0;
  while (classes < 6 && (classes == 0 || kUtf8LengthLimits[classes - 1] < maxCode)) ++classes;
  const u32 pick = Uniform(rng, 0, classes - 1);
  const u32 low = pick == 0 ? 1 : kUtf8LengthLimits[pick - 1] + 1;
  const u32 high = kUtf8LengthLimits[pick] < maxCode ? kUtf8LengthLimits[pick] : maxCode;
  u32 code = Uniform(rng, low, high);
  if (noSurrogates && code >= 0xD800 && code <= 0xDFFF) code -= 0x800;
  return code;
}

inline void AppendUtf8(std::string& out, u32 code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return;
  }
  int length = 2;
  while (length < 6 && code > kUtf8LengthLimits[length - 1]) ++length;
  static const unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  char bytes[6];
  for (int i = length - 1; i > 0; --i) {
    bytes[i] = static_cast<char>(0x80 | (code & 0x3F));
    code >>= 6;
  }
  bytes[0] = static_cast<char>(kLead[length] | code);
  out.append(bytes, static_cast<std::size_t>(length));
}

inline void AppendUtf16(std::u16string& out, u32 code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
    return;
  }
  const u32 v = code - 0x10000;
  out += static_cast<char16_t>(0xD800 + (v >> 10));
  out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
}

// Text lengths in characters: the edges (empty, one, around 255 and 8192) and random ones,
// mostly short, some long.
inline std::vector<u32> TextLengths(Rng& rng, u32 count, u32 longest) {
  std::vector<u32> lengths = {0, 1, 2, 255, 256};
  if (longest >= 8193) lengths.push_back(8193);
  while (lengths.size() < count) {
    lengths.push_back(Uniform(rng, 0, 7) == 0 ? Uniform(rng, 0, longest) : Uniform(rng, 0, 40));
  }
  for (u32& length : lengths) length = length < longest ? length : longest;
  return lengths;
}

// Code-point sequences: each UTF-8 length alone, then texts of the lengths above.
inline std::vector<std::vector<u32>> CodePointTexts(Rng& rng, u32 count, u32 longest, u32 maxCode,
                                                    bool noSurrogates) {
  std::vector<std::vector<u32>> texts;
  for (u32 limit : kUtf8LengthLimits) {
    if (limit <= maxCode) texts.push_back({limit});
  }
  texts.push_back({maxCode});
  for (u32 length : TextLengths(rng, count, longest)) {
    std::vector<u32> text;
    for (u32 i = 0; i < length; ++i) text.push_back(RandomCodePoint(rng, maxCode, noSurrogates));
    texts.push_back(std::move(text));
  }
  return texts;
}

inline std::string Utf8Of(const std::vector<u32>& codes) {
  std::string out;
  for (u32 code : codes) AppendUtf8(out, code);
  return out;
}

inline std::u16string Utf16Of(const std::vector<u32>& codes) {
  std::u16string out;
  for (u32 code : codes) AppendUtf16(out, code);
  return out;
}

// Printable ASCII letters and digits and a few marks safe in file and key names.
inline std::string RandomName(Rng& rng, u32 length) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
  std::string name;
  for (u32 i = 0; i < length; ++i) name += kChars[Uniform(rng, 0, sizeof kChars - 2)];
  if (!name.empty() && name[0] == '.') name[0] = 'x';
  return name;
}

}  // namespace sizequery
