// Every function that fills a caller's buffer and offers a size query, in one table: for random
// (fixed seed) and edge-case inputs the size from the query lets the next call succeed and
// report that size, a capacity one unit smaller gives the function's short-buffer answer, and
// nothing is written past the capacity (a guard region, or under AddressSanitizer an exact-size
// heap block). Each row states the function's own conventions where they differ from the
// plain one (null destination, success with the size, BUFFER_TOO_SMALL with the size left).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pyxcfl/addrlist.h"
#include "pyxcfl/ini.h"
#include "pyxcfl/ipaddr.h"
#include "pyxcfl/logfiles.h"
#include "pyxcfl/md5.h"
#include "pyxcfl/numtext.h"
#include "pyxcfl/paths.h"
#include "pyxcfl/safecrt.h"
#include "pyxcfl/services.h"
#include "pyxcfl/sstr.h"
#include "pyxcfl/unicode.h"
#include "pyxcfl/xlt.h"
#include "pyxcfl/xmlgen.h"
#include "support/temp_dir.h"
#include "unit/log/log_fixture.h"
#include "unit/sizequery/size_query.h"

namespace {

using namespace sizequery;

constexpr s32 kOk = SUPT_STATUS_SUCCESS;
constexpr s32 kTooSmall = SUPT_STATUS_BUFFER_TOO_SMALL;
constexpr ShortAnswer kTooSmallSizeLeft{kTooSmall, ShortSize::kUnchanged};
constexpr ShortAnswer kTooSmallWithNeed{kTooSmall, ShortSize::kNeed};
constexpr ShortAnswer kCut{kOk, ShortSize::kUnchanged, true};

std::string Hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string Describe(const std::string& text) {
  return std::to_string(text.size()) + " bytes";
}

// Calls through a u32 size pointer that starts at the capacity.
template <typename F>
Answer Sized(u32 capacity, F f) {
  u32 size = capacity;
  const s32 status = f(&size);
  return {status, size};
}

// ---- Guards of state the rows change ---------------------------------------------------------

class CtypeLocale {
 public:
  explicit CtypeLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    if (std::setlocale(LC_CTYPE, name) == nullptr) ADD_FAILURE() << name << " locale missing";
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

std::shared_ptr<void> Utf8Locale() { return std::make_shared<CtypeLocale>("C.UTF-8"); }

struct IpFamily {
  IpFamily() {
    if (IPSuptAttach() != TRUE) ADD_FAILURE() << "IPSuptAttach failed";
  }
};

std::shared_ptr<void> AttachedIpFamily() { return std::make_shared<IpFamily>(); }

// ---- Unicode and locale conversion -------------------------------------------------------------

Row Utf8CharRow() {
  Row row;
  row.name = "UCS4CharToUTF8Chars";
  row.queryStatuses = {kOk};
  row.shortAnswer = kTooSmallSizeLeft;
  row.inputs = [](Rng& rng) {
    std::vector<u32> codes = {0, 0xD800, 0xDFFF};
    for (u32 limit : kUtf8LengthLimits) {
      codes.push_back(limit);
      codes.push_back(limit + 1);
    }
    codes.pop_back();  // 0x80000000 cannot be encoded
    for (int i = 0; i < 400; ++i) codes.push_back(RandomCodePoint(rng, 0x7FFFFFFF, false));
    std::vector<Input> inputs;
    for (u32 code : codes) {
      inputs.push_back({Hex(code), [code](void* dest, u32 capacity) {
                          return Sized(capacity, [&](u32* size) {
                            return UCS4CharToUTF8Chars(static_cast<astring*>(dest), size, code);
                          });
                        }});
    }
    return inputs;
  };
  return row;
}

Row Utf16CharRow() {
  Row row;
  row.name = "UCS4CharToUTF16Chars";
  row.unitBytes = 2;  // the count is in 16-bit units
  row.queryStatuses = {kOk};
  row.shortAnswer = kTooSmallSizeLeft;
  row.inputs = [](Rng& rng) {
    std::vector<u32> codes = {0, 0x7F, 0xD800, 0xDFFF, 0xFFFF, 0x10000, 0x10FFFF};
    for (int i = 0; i < 400; ++i) codes.push_back(RandomCodePoint(rng, 0x10FFFF, false));
    std::vector<Input> inputs;
    for (u32 code : codes) {
      inputs.push_back({Hex(code), [code](void* dest, u32 capacity) {
                          return Sized(capacity, [&](u32* count) {
                            return UCS4CharToUTF16Chars(static_cast<ustring*>(dest), count, code);
                          });
                        }});
    }
    return inputs;
  };
  return row;
}

// Texts as shared sources, one input each.
std::vector<Input> Ucs2Inputs(const std::vector<std::u16string>& texts,
                              s32 (*convert)(astring*, u32*, const ustring*)) {
  std::vector<Input> inputs;
  for (const std::u16string& text : texts) {
    auto source = std::make_shared<std::u16string>(text);
    inputs.push_back({std::to_string(text.size()) + " units", [source, convert](void* dest,
                                                                               u32 capacity) {
                        return Sized(capacity, [&](u32* size) {
                          return convert(static_cast<astring*>(dest), size,
                                         reinterpret_cast<const ustring*>(source->c_str()));
                        });
                      }});
  }
  return inputs;
}

std::vector<Input> Utf8Inputs(const std::vector<std::string>& texts,
                              s32 (*convert)(ustring*, u32*, const astring*)) {
  std::vector<Input> inputs;
  for (const std::string& text : texts) {
    auto source = std::make_shared<std::string>(text);
    inputs.push_back({Describe(text), [source, convert](void* dest, u32 capacity) {
                        return Sized(capacity, [&](u32* size) {
                          return convert(static_cast<ustring*>(dest), size, source->c_str());
                        });
                      }});
  }
  return inputs;
}

std::vector<std::u16string> Ucs2Texts(Rng& rng, u32 maxCode) {
  std::vector<std::u16string> texts;
  for (const auto& codes : CodePointTexts(rng, 300, 5000, maxCode, true)) {
    texts.push_back(Utf16Of(codes));
  }
  return texts;
}

std::vector<std::string> Utf8Texts(Rng& rng, u32 maxCode, bool noSurrogates) {
  std::vector<std::string> texts;
  for (const auto& codes : CodePointTexts(rng, 300, 5000, maxCode, noSurrogates)) {
    texts.push_back(Utf8Of(codes));
  }
  return texts;
}

Row Ucs2ToUtf8Row() {
  Row row;
  row.name = "UCS2StrToUTF8Str";
  row.queryStatuses = {kOk};
  row.shortAnswer = kTooSmallSizeLeft;
  row.inputs = [](Rng& rng) { return Ucs2Inputs(Ucs2Texts(rng, 0x10FFFF), UCS2StrToUTF8Str); };
  return row;
}

Row Utf8ToUcs2Row() {
  Row row;
  row.name = "UTF8StrToUCS2Str";
  row.queryStatuses = {kOk};
  row.shortBy = {1, 2};  // one byte and one unit short
  row.shortAnswer = kTooSmallSizeLeft;
  // The lenient decoder takes surrogate code points as they are.
  row.inputs = [](Rng& rng) { return Utf8Inputs(Utf8Texts(rng, 0x10FFFF, false), UTF8StrToUCS2Str); };
  return row;
}

// The locale converters in C.UTF-8; the short-buffer answer is the library's choice there.
Row UnitsToLocalRow(const char* name, s32 (*convert)(astring*, u32*, const ustring*)) {
  Row row;
  row.name = name;
  row.queryStatuses = {kOk};
  row.shortAnswer = kTooSmallSizeLeft;
  row.minCapacity = 1;  // a size of 0 is a query here too
  row.environment = Utf8Locale;
  // One wide character per unit: the locale takes no surrogate units.
  row.inputs = [convert](Rng& rng) { return Ucs2Inputs(Ucs2Texts(rng, 0xFFFF), convert); };
  return row;
}

Row LocalToUnitsRow(const char* name, s32 (*convert)(ustring*, u32*, const astring*)) {
  Row row;
  row.name = name;
  row.queryStatuses = {kOk};
  row.shortBy = {1, 2};
  row.minCapacity = 1;  // a size of 0 is a query here too
  row.shortAnswer = kTooSmallSizeLeft;
  row.environment = Utf8Locale;
  // One unit per character: nothing above U+FFFF, and the locale takes no surrogates.
  row.inputs = [convert](Rng& rng) { return Utf8Inputs(Utf8Texts(rng, 0xFFFF, true), convert); };
  return row;
}

// ---- Escaping and the UCS-2 formatters ---------------------------------------------------------

Row EscapeRow() {
  Row row;
  row.name = "UCS2ToEscape";
  // The query is compared with the size too: a size of 0 gives BUFFER_TOO_SMALL and the need.
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  row.inputs = [](Rng& rng) {
    std::vector<std::u16string> texts = {u"", u"\t\n\r\\\"\x7f", std::u16string(3000, u'\x1')};
    for (u32 length : TextLengths(rng, 300, 5000)) {
      std::u16string text;
      // Any unit but zero: controls, ASCII, lone surrogates and the rest all escape.
      for (u32 i = 0; i < length; ++i) {
        text += static_cast<char16_t>(Uniform(rng, 0, 3) == 0 ? Uniform(rng, 1, 0xFFFF)
                                                               : Uniform(rng, 1, 0x7F));
      }
      texts.push_back(std::move(text));
    }
    return Ucs2Inputs(texts, UCS2ToEscape);
  };
  return row;
}

// A UCS-2 formatter: a null destination is a query; a short one gives FAILURE, size left.
Row Ucs2FormatterRow(const char* name,
                     std::function<std::vector<std::pair<std::string, Call>>(Rng&)> make) {
  Row row;
  row.name = name;
  row.queryStatuses = {kOk};
  row.shortBy = {1, 2};
  row.shortAnswer = {SUPT_STATUS_FAILURE, ShortSize::kUnchanged};
  row.inputs = [make](Rng& rng) {
    std::vector<Input> inputs;
    for (auto& made : make(rng)) inputs.push_back({made.first, made.second});
    return inputs;
  };
  return row;
}

const u32 kRadixes[] = {2, 8, 10, 16, 0, 7, 36};

std::vector<u32> Words(Rng& rng) {
  std::vector<u32> words = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (int i = 0; i < 300; ++i) words.push_back(static_cast<u32>(rng()) >> Uniform(rng, 0, 31));
  return words;
}

Row Signed32ToUcs2Row() {
  return Ucs2FormatterRow("UCS2Signed32ToStr", [](Rng& rng) {
    std::vector<std::pair<std::string, Call>> calls;
    for (u32 word : Words(rng)) {
      const s32 value = static_cast<s32>(word);
      const u32 radix = kRadixes[Uniform(rng, 0, 6)];
      calls.push_back({std::to_string(value) + " radix " + std::to_string(radix),
                       [=](void* dest, u32 capacity) {
                         return Sized(capacity, [&](u32* size) {
                           return UCS2Signed32ToStr(value, radix, static_cast<ustring*>(dest),
                                                    size);
                         });
                       }});
    }
    return calls;
  });
}

Row Unsigned32ToUcs2Row() {
  return Ucs2FormatterRow("UCS2UnSigned32ToStr", [](Rng& rng) {
    std::vector<std::pair<std::string, Call>> calls;
    for (u32 value : Words(rng)) {
      const u32 radix = kRadixes[Uniform(rng, 0, 6)];
      calls.push_back({std::to_string(value) + " radix " + std::to_string(radix),
                       [=](void* dest, u32 capacity) {
                         return Sized(capacity, [&](u32* size) {
                           return UCS2UnSigned32ToStr(value, radix, static_cast<ustring*>(dest),
                                                      size);
                         });
                       }});
    }
    return calls;
  });
}

// Doubles of every magnitude, both signs, and the special values.
std::vector<d64> Doubles(Rng& rng) {
  std::vector<d64> values = {0.0,     -0.0,     1e26,     -1e26,    1e27,       -1e27,
                             1e30,    DBL_MAX,  -DBL_MAX, DBL_MIN,  DBL_TRUE_MIN, INFINITY,
                             -INFINITY, NAN,    0.0005,   -0.0005,  999.9995,   1e15};
  std::uniform_real_distribution<d64> mantissa(1.0, 10.0);
  for (int i = 0; i < 300; ++i) {
    const int exponent = static_cast<int>(Uniform(rng, 0, 620)) - 310;
    d64 value = mantissa(rng) * std::pow(10.0, exponent);
    if (Uniform(rng, 0, 1) == 1) value = -value;
    values.push_back(value);
  }
  return values;
}

std::string DoubleLabel(d64 value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

Row DoubleToUcs2Row() {
  return Ucs2FormatterRow("UCS2DoubleToStr", [](Rng& rng) {
    std::vector<std::pair<std::string, Call>> calls;
    for (d64 value : Doubles(rng)) {
      const s32 precision = static_cast<s32>(Uniform(rng, 0, 3) == 0 ? Uniform(rng, 0, 400)
                                                                      : Uniform(rng, 0, 6));
      calls.push_back({DoubleLabel(value) + " precision " + std::to_string(precision),
                       [=](void* dest, u32 capacity) {
                         return Sized(capacity, [&](u32* size) {
                           return UCS2DoubleToStr(value, precision, static_cast<ustring*>(dest),
                                                  size);
                         });
                       }});
    }
    return calls;
  });
}

std::vector<s32> Times(Rng& rng) {
  std::vector<s32> times = {0, 1, 86399, 951782400, 0x7FFFFFFF};
  for (int i = 0; i < 300; ++i) times.push_back(static_cast<s32>(Uniform(rng, 0, 0x7FFFFFFF)));
  return times;
}

Row TimeToUcs2Row() {
  return Ucs2FormatterRow("UCS2TimeToStr", [](Rng& rng) {
    std::vector<std::pair<std::string, Call>> calls;
    for (s32 seconds : Times(rng)) {
      calls.push_back({std::to_string(seconds), [=](void* dest, u32 capacity) {
                         const time_t time = seconds;
                         return Sized(capacity, [&](u32* size) {
                           return UCS2TimeToStr(&time, static_cast<ustring*>(dest), size);
                         });
                       }});
    }
    return calls;
  });
}

// DoubleToASCII takes its capacity as an argument and returns the characters stored; a null
// destination measures ("as if it were"). It cuts to the capacity, as its Part gives.
Row DoubleToAsciiRow() {
  Row row;
  row.name = "DoubleToASCII (cuts to the capacity)";
  row.queryCapacity = UINT32_MAX;
  row.queryStatuses = {kOk};
  row.minCapacity = 1;
  row.shortAnswer = kCut;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    for (d64 value : Doubles(rng)) {
      inputs.push_back({DoubleLabel(value), [value](void* dest, u32 capacity) {
                          const s32 stored =
                              DoubleToASCII(static_cast<astring*>(dest), capacity, value);
                          return Answer{kOk, static_cast<u32>(stored) + 1};
                        }});
    }
    return inputs;
  };
  return row;
}

// TimeToUTF8Str offers no query: a caller sizes its buffer from a first call into a generous one
// (the ctime text has 24 characters). It cuts to the capacity, as its Part gives.
Row TimeToUtf8Row() {
  Row row;
  row.name = "TimeToUTF8Str (no query: sized by a first call into 64 bytes; cuts)";
  row.queryWithBuffer = true;
  row.queryCapacity = 64;
  row.queryStatuses = {kOk};
  row.minCapacity = 1;
  row.shortAnswer = kCut;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    for (s32 seconds : Times(rng)) {
      inputs.push_back({std::to_string(seconds), [seconds](void* dest, u32 capacity) {
                          const time_t time = seconds;
                          auto text = static_cast<astring*>(dest);
                          const s32 status = TimeToUTF8Str(&time, text, capacity);
                          if (status != kOk) return Answer{status, 0};
                          return Answer{kOk, static_cast<u32>(strnlen(text, capacity)) + 1};
                        }});
    }
    return inputs;
  };
  return row;
}

// ---- Typed values ------------------------------------------------------------------------------

struct TypedValue {
  std::string label;
  u32 typeWord;
  std::vector<unsigned char> bytes;  // the value in memory
};

template <typename T>
std::vector<unsigned char> BytesOf(T value) {
  std::vector<unsigned char> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

const u32 kFlags[] = {XLT_FORMAT_DEFAULT, XLT_FORMAT_BINARY, XLT_FORMAT_OCTAL, XLT_FORMAT_DECIMAL,
                      XLT_FORMAT_HEX};

u32 RandomFlag(Rng& rng) { return kFlags[Uniform(rng, 0, 4)]; }

std::vector<unsigned char> RandomBlock(Rng& rng, u32 size) {
  std::vector<unsigned char> block(size);
  for (unsigned char& b : block) b = static_cast<unsigned char>(rng());
  return block;
}

// Values of the codes whose query answers a fixed minimum (or, for D64, at least it).
std::vector<TypedValue> MinimumSizedValues(Rng& rng) {
  std::vector<TypedValue> values;
  for (u32 word : Words(rng)) {
    const u32 flag = RandomFlag(rng);
    const std::string tag = " " + Hex(word) + " flag " + Hex(flag);
    values.push_back({"BOOLN" + tag, XLT_TYPE_BOOLN | flag, BytesOf<booln>(word & 3)});
    values.push_back({"S8" + tag, XLT_TYPE_S8 | flag, BytesOf<int8_t>(static_cast<int8_t>(word))});
    values.push_back(
        {"S16" + tag, XLT_TYPE_S16 | flag, BytesOf<int16_t>(static_cast<int16_t>(word))});
    values.push_back({"S32" + tag, XLT_TYPE_S32 | flag, BytesOf<s32>(static_cast<s32>(word))});
    values.push_back({"U8" + tag, XLT_TYPE_U8 | flag, BytesOf<u8>(static_cast<u8>(word))});
    values.push_back({"U16" + tag, XLT_TYPE_U16 | flag, BytesOf<u16>(static_cast<u16>(word))});
    values.push_back({"U32" + tag, XLT_TYPE_U32 | flag, BytesOf<u32>(word)});
    const u64 wide = (u64{static_cast<u32>(rng())} << 32) | word;
    values.push_back({"S64" + tag, XLT_TYPE_S64 | flag, BytesOf<s64>(static_cast<s64>(wide))});
    values.push_back({"U64" + tag, XLT_TYPE_U64 | flag, BytesOf<u64>(wide)});
    values.push_back({"LANGID" + tag, XLT_TYPE_LANGID | flag, BytesOf<u32>(word & 0xFFF)});
  }
  values.push_back({"S64 min", XLT_TYPE_S64, BytesOf<s64>(std::numeric_limits<s64>::min())});
  values.push_back({"U64 max", XLT_TYPE_U64, BytesOf<u64>(UINT64_MAX)});
  for (d64 value : Doubles(rng)) {
    values.push_back({"D64 " + DoubleLabel(value), XLT_TYPE_D64 | RandomFlag(rng), BytesOf(value)});
  }
  for (s32 seconds : Times(rng)) {
    values.push_back({"TIME " + std::to_string(seconds), XLT_TYPE_TIME, BytesOf(seconds)});
  }
  return values;
}

// Values of the codes whose query answers the text's exact size.
std::vector<TypedValue> TextSizedValues(Rng& rng) {
  std::vector<TypedValue> values;
  const u32 blockFlags[] = {XLT_FORMAT_DEFAULT, XLT_FORMAT_BINARY, XLT_FORMAT_HEX};
  for (u32 size : TextLengths(rng, 200, 3000)) {
    if (size == 0) size = 1;  // an empty block has no text
    const u32 flag = blockFlags[Uniform(rng, 0, 2)];
    values.push_back({"BINARY " + std::to_string(size) + " bytes flag " + Hex(flag),
                      XLT_TYPE_BINARY | flag, RandomBlock(rng, size)});
  }
  for (u32 size : TextLengths(rng, 100, 200)) {
    values.push_back({"HEXBLOCK " + std::to_string(size) + " bytes", XLT_TYPE_HEXBLOCK,
                      RandomBlock(rng, size)});
  }
  for (u32 word : Words(rng)) {
    values.push_back({"IPV4ADDR " + Hex(word), XLT_TYPE_IPV4ADDR, BytesOf(word)});
  }
  for (const std::string& text : Utf8Texts(rng, 0x7FFFFFFF, false)) {
    std::vector<unsigned char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    values.push_back({"ASTRING " + Describe(text), XLT_TYPE_ASTRING, bytes});
  }
  return values;
}

std::vector<TypedValue> Ucs2Values(Rng& rng) {
  std::vector<TypedValue> values;
  for (const std::u16string& text : Ucs2Texts(rng, 0x10FFFF)) {
    std::vector<unsigned char> bytes((text.size() + 1) * 2);
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    values.push_back({"USTRING " + std::to_string(text.size()) + " units", XLT_TYPE_USTRING,
                      bytes});
  }
  return values;
}

std::vector<Input> WriteInputs(const std::vector<TypedValue>& values) {
  std::vector<Input> inputs;
  for (const TypedValue& value : values) {
    auto stored = std::make_shared<TypedValue>(value);
    inputs.push_back({value.label, [stored](void* dest, u32 capacity) {
                        // The value in a block of its own, so that it is aligned for its type.
                        std::vector<u64> aligned(stored->bytes.size() / 8 + 1);
                        std::memcpy(aligned.data(), stored->bytes.data(), stored->bytes.size());
                        return Sized(capacity, [&](u32* size) {
                          return XLTTypeValueToUTF8(aligned.data(),
                                                    static_cast<u32>(stored->bytes.size()),
                                                    static_cast<astring*>(dest), size,
                                                    stored->typeWord);
                        });
                      }});
  }
  return inputs;
}

// The fixed-size codes: the query and a short capacity answer the code's minimum, and a write
// reports its text's size, which may be less. D64 answers the larger of 32 and its text's size.
Row WriteMinimumSizedRow() {
  Row row;
  row.name = "XLTTypeValueToUTF8, fixed-size codes (the write reports its text's size)";
  row.queryStatuses = {kTooSmall};
  row.success = SuccessSize::kAtMost;
  row.shortAnswer = kTooSmallWithNeed;
  row.inputs = [](Rng& rng) { return WriteInputs(MinimumSizedValues(rng)); };
  return row;
}

Row WriteTextSizedRow() {
  Row row;
  row.name = "XLTTypeValueToUTF8, BINARY, ASTRING, IPV4ADDR, HEXBLOCK";
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  row.environment = AttachedIpFamily;
  row.inputs = [](Rng& rng) { return WriteInputs(TextSizedValues(rng)); };
  return row;
}

Row WriteUcs2Row() {
  Row row;
  row.name = "XLTTypeValueToUTF8, USTRING (a short capacity leaves the size)";
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallSizeLeft;
  row.inputs = [](Rng& rng) { return WriteInputs(Ucs2Values(rng)); };
  return row;
}

struct TypedText {
  std::string label;
  u32 typeWord;
  std::string text;
};

std::string HexText(const std::vector<unsigned char>& block) {
  std::string text;
  char pair[3];
  for (unsigned char b : block) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

std::string HexListText(const std::vector<unsigned char>& block) {
  std::string text;
  char item[6];
  for (unsigned char b : block) {
    std::snprintf(item, sizeof item, "0x%02X,", b);
    text += item;
  }
  text.pop_back();
  return text;
}

// Texts every code reads successfully.
std::vector<TypedText> ReadableTexts(Rng& rng, bool ucs2) {
  std::vector<TypedText> texts;
  if (ucs2) {
    for (const std::string& text : Utf8Texts(rng, 0x10FFFF, false)) {
      texts.push_back({"USTRING " + Describe(text), XLT_TYPE_USTRING, text});
    }
    return texts;
  }
  const char* languages[] = {"en_US", "en_GB", "de", "es", "fr", "ja", "ko", "pt_BR", "zh", "zh_TW"};
  for (u32 word : Words(rng)) {
    const std::string decimal = std::to_string(word % 100);
    texts.push_back({"BOOLN", XLT_TYPE_BOOLN, (word & 1) != 0 ? "TRUE" : "false"});
    texts.push_back({"S8 " + decimal, XLT_TYPE_S8, decimal});
    texts.push_back({"S16 " + decimal, XLT_TYPE_S16 | XLT_FORMAT_HEX, decimal});
    texts.push_back({"S32", XLT_TYPE_S32, std::to_string(static_cast<s32>(word))});
    texts.push_back({"S64", XLT_TYPE_S64, std::to_string(static_cast<s32>(word))});
    texts.push_back({"U8 " + decimal, XLT_TYPE_U8 | XLT_FORMAT_OCTAL, std::to_string(word % 8)});
    texts.push_back({"U16 " + decimal, XLT_TYPE_U16, decimal});
    texts.push_back({"U32", XLT_TYPE_U32, std::to_string(word)});
    texts.push_back({"U64", XLT_TYPE_U64 | XLT_FORMAT_HEX, Hex(word)});
    texts.push_back({"D64", XLT_TYPE_D64, std::to_string(word) + ".5"});
    texts.push_back({"LANGID", XLT_TYPE_LANGID, languages[word % 10]});
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", word >> 24, (word >> 16) & 0xFF,
                  (word >> 8) & 0xFF, word & 0xFF);
    texts.push_back({std::string("IPV4ADDR ") + dotted, XLT_TYPE_IPV4ADDR, dotted});
  }
  for (u32 size : TextLengths(rng, 200, 2000)) {
    if (size == 0) continue;  // no bytes: nothing to size
    const std::vector<unsigned char> block = RandomBlock(rng, size);
    const std::string tag = " " + std::to_string(size) + " bytes";
    texts.push_back({"BINARY hex" + tag, XLT_TYPE_BINARY, HexText(block)});
    texts.push_back({"BINARY list" + tag, XLT_TYPE_BINARY | XLT_FORMAT_HEX, HexListText(block)});
    texts.push_back({"HEXBLOCK" + tag, XLT_TYPE_HEXBLOCK, HexText(block)});
  }
  for (const std::string& text : Utf8Texts(rng, 0x7FFFFFFF, false)) {
    texts.push_back({"ASTRING " + Describe(text), XLT_TYPE_ASTRING, text});
  }
  return texts;
}

std::vector<Input> ReadInputs(const std::vector<TypedText>& texts) {
  std::vector<Input> inputs;
  for (const TypedText& text : texts) {
    auto stored = std::make_shared<TypedText>(text);
    inputs.push_back({text.label, [stored](void* dest, u32 capacity) {
                        // The hex list form splits its text in place: each call reads a copy.
                        std::string copy = stored->text;
                        return Sized(capacity, [&](u32* size) {
                          return XLTUTF8ToTypeValue(copy.data(), dest, size, stored->typeWord);
                        });
                      }});
  }
  return inputs;
}

Row ReadRow() {
  Row row;
  row.name = "XLTUTF8ToTypeValue (null value, capacity 0)";
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  row.environment = AttachedIpFamily;
  row.inputs = [](Rng& rng) { return ReadInputs(ReadableTexts(rng, false)); };
  return row;
}

Row ReadUcs2Row() {
  Row row;
  row.name = "XLTUTF8ToTypeValue, USTRING (a short capacity leaves the size)";
  row.queryStatuses = {kTooSmall};
  row.shortBy = {1, 2};
  row.shortAnswer = kTooSmallSizeLeft;
  row.inputs = [](Rng& rng) { return ReadInputs(ReadableTexts(rng, true)); };
  return row;
}

// ---- IP address texts and MD5 keys -------------------------------------------------------------

Row Ipv4TextRow() {
  Row row;
  row.name = "IPAddrNetworkToASCII";
  row.queryStatuses = {kOk};
  row.shortAnswer = kTooSmallWithNeed;
  row.environment = AttachedIpFamily;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    for (u32 addr : Words(rng)) {
      inputs.push_back({Hex(addr), [addr](void* dest, u32 capacity) {
                          return Sized(capacity, [&](u32* size) {
                            return IPAddrNetworkToASCII(addr, static_cast<astring*>(dest), size);
                          });
                        }});
    }
    return inputs;
  };
  return row;
}

// Addresses of both families, IPv6 with runs of zero groups of every length.
std::vector<std::vector<unsigned char>> Addresses(Rng& rng) {
  std::vector<std::vector<unsigned char>> addrs = {std::vector<unsigned char>(4, 0),
                                                   std::vector<unsigned char>(4, 0xFF),
                                                   std::vector<unsigned char>(16, 0),
                                                   std::vector<unsigned char>(16, 0xFF)};
  for (int i = 0; i < 300; ++i) {
    std::vector<unsigned char> addr = RandomBlock(rng, Uniform(rng, 0, 1) == 0 ? 4 : 16);
    for (unsigned char& b : addr) {
      if (Uniform(rng, 0, 2) == 0) b = 0;
    }
    addrs.push_back(std::move(addr));
  }
  return addrs;
}

u32 FamilyOf(const std::vector<unsigned char>& addr) {
  return addr.size() == 4 ? IP_FAMILY_IPV4 : IP_FAMILY_IPV6;
}

// InetAddrNetworkToUTF8 offers no query and leaves the size on a short buffer: a caller sizes
// from a first call into INET6_ADDRSTRLEN bytes.
Row InetTextRow() {
  Row row;
  row.name = "InetAddrNetworkToUTF8 (no query: sized by a call into 46 bytes)";
  row.queryWithBuffer = true;
  row.queryCapacity = INET6_ADDRSTRLEN;
  row.queryStatuses = {kOk};
  row.shortAnswer = kTooSmallSizeLeft;
  row.environment = AttachedIpFamily;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    for (const auto& addr : Addresses(rng)) {
      inputs.push_back({HexText(addr), [addr](void* dest, u32 capacity) {
                          return Sized(capacity, [&](u32* size) {
                            return InetAddrNetworkToUTF8(FamilyOf(addr), addr.data(),
                                                         static_cast<s32>(addr.size()),
                                                         static_cast<astring*>(dest), size);
                          });
                        }});
    }
    return inputs;
  };
  return row;
}

Row InetBinaryRow() {
  Row row;
  row.name = "InetAddrUTF8ToNetwork (no query: sized by a call into 16 bytes)";
  row.queryWithBuffer = true;
  row.queryCapacity = 16;
  row.queryStatuses = {kOk};
  row.shortAnswer = kTooSmallSizeLeft;
  row.environment = AttachedIpFamily;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    for (const auto& addr : Addresses(rng)) {
      char text[INET6_ADDRSTRLEN];
      inet_ntop(addr.size() == 4 ? AF_INET : AF_INET6, addr.data(), text, sizeof text);
      const u32 family = FamilyOf(addr);
      inputs.push_back({text, [family, t = std::string(text)](void* dest, u32 capacity) {
                          return Sized(capacity, [&](u32* size) {
                            return InetAddrUTF8ToNetwork(family, t.c_str(), dest, size);
                          });
                        }});
    }
    return inputs;
  };
  return row;
}

// A null key is refused: the query is a capacity of 0, answered with 33.
Row Md5KeyRow() {
  Row row;
  row.name = "SUPTMiscGetUTF8MD5KeyFromStr (capacity 0)";
  row.queryWithBuffer = true;
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    for (const std::string& text : Utf8Texts(rng, 0x7FFFFFFF, false)) {
      inputs.push_back({Describe(text), [text](void* dest, u32 capacity) {
                          return Sized(capacity, [&](u32* size) {
                            return SUPTMiscGetUTF8MD5KeyFromStr(text.c_str(),
                                                                static_cast<astring*>(dest), size);
                          });
                        }});
    }
    return inputs;
  };
  return row;
}

// ---- Bounds-checked runtime --------------------------------------------------------------------

class ScopedVariables {
 public:
  ~ScopedVariables() {
    for (const std::string& name : names_) unsetenv(name.c_str());
  }
  std::string Set(const std::string& value) {
    std::string name = "PYXCFL_SIZEQ_" + std::to_string(names_.size());
    setenv(name.c_str(), value.c_str(), 1);
    names_.push_back(name);
    return name;
  }

 private:
  std::vector<std::string> names_;
};

// errno numbers: a size of 0 is the query (dst null), a short buffer gives ERANGE, and the
// required size is reported in every case.
Row GetenvRow() {
  Row row;
  row.name = "getenv_s (errno numbers; dst null with size 0)";
  row.queryStatuses = {0};
  row.minCapacity = 1;  // a buffer with a size of 0 is refused (EINVAL)
  row.shortAnswer = {ERANGE, ShortSize::kNeed};
  auto variables = std::make_shared<ScopedVariables>();
  row.environment = [variables] { return variables; };
  row.inputs = [variables](Rng& rng) {
    std::vector<Input> inputs;
    for (const std::string& value : Utf8Texts(rng, 0x7FFFFFFF, false)) {
      const std::string name = variables->Set(value);
      inputs.push_back({Describe(value), [name](void* dest, u32 capacity) {
                          size_t required = 0;
                          const int status =
                              getenv_s(&required, static_cast<char*>(dest), capacity, name.c_str());
                          return Answer{status, static_cast<u32>(required)};
                        }});
    }
    return inputs;
  };
  return row;
}

// ---- The table ---------------------------------------------------------------------------------

std::vector<Row> TextRows() {
  return {Utf8CharRow(),
          Utf16CharRow(),
          Ucs2ToUtf8Row(),
          Utf8ToUcs2Row(),
          UnitsToLocalRow("UnicodeToASCII (C.UTF-8)", UnicodeToASCII),
          UnitsToLocalRow("UnicodeToLocal (C.UTF-8)", UnicodeToLocal),
          LocalToUnitsRow("ASCIIToUnicode (C.UTF-8)", ASCIIToUnicode),
          LocalToUnitsRow("LocalToUnicode (C.UTF-8)", LocalToUnicode),
          EscapeRow(),
          Signed32ToUcs2Row(),
          Unsigned32ToUcs2Row(),
          DoubleToUcs2Row(),
          TimeToUcs2Row(),
          DoubleToAsciiRow(),
          TimeToUtf8Row(),
          WriteMinimumSizedRow(),
          WriteTextSizedRow(),
          WriteUcs2Row(),
          ReadRow(),
          ReadUcs2Row(),
          Ipv4TextRow(),
          InetTextRow(),
          InetBinaryRow(),
          Md5KeyRow(),
          GetenvRow()};
}

std::string TestName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (char c : info.param.name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (c == ',' || c == '(') {
      break;
    }
  }
  return name + "_" + std::to_string(info.index);
}

class SizeQuery : public ::testing::TestWithParam<Row> {};

TEST_P(SizeQuery, QueriedSizeIsEnoughAndOneLessIsShort) {
  const std::size_t checked = CheckRow(GetParam());
  RecordProperty("inputs", static_cast<int>(checked));
}

INSTANTIATE_TEST_SUITE_P(Text, SizeQuery, ::testing::ValuesIn(TextRows()), TestName);

}  // namespace
