// Every function that fills a caller's buffer and offers a size query, in one table: for random
// (fixed seed) and edge-case inputs the size from the query lets the next call succeed and
// report that size, a capacity one unit smaller gives the function's short-buffer answer, and
// nothing is written past the capacity (a guard region, or under AddressSanitizer an exact-size
// heap block). Each row states the function's own conventions where they differ from the
// plain one (null destination, success with the size, BUFFER_TOO_SMALL with the size left).
#include "unit/sizequery/size_query.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pyxcfl/addrlist.h"
#include "pyxcfl/format.h"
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

namespace {

using namespace sizequery;

constexpr s32 kOk = SUPT_STATUS_SUCCESS;
constexpr s32 kTooSmall = SUPT_STATUS_BUFFER_TOO_SMALL;
// With a need of 8 and a capacity of 7, CheckInput expects this status and a size still at 7. The
// next constant differs only in the size, which must then have become 8.
constexpr ShortAnswer kTooSmallSizeLeft{kTooSmall, ShortSize::kUnchanged};
constexpr ShortAnswer kTooSmallWithNeed{kTooSmall, ShortSize::kNeed};
// Once cut is true, CheckInput reads neither of the first two members. It expects success and a
// size equal to the capacity, so a need of 25 tried with 24 must report 24.
constexpr ShortAnswer kCut{kOk, ShortSize::kUnchanged, true};

// The longest result, "0xFFFFFFFF", takes 11 bytes with its terminator, so 16 are enough for any
// u32.
std::string Hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Labels carry the length and not the text, because the texts run to thousands of characters and
// may hold control bytes. The count is in bytes, not characters: the single code point 0x7FF is
// labelled "2 bytes".
std::string Describe(const std::string& text) { return std::to_string(text.size()) + " bytes"; }

// Calls through a u32 size pointer that starts at the capacity.
template <typename F>
Answer Sized(u32 capacity, F f) {
  // The variable serves as both capacity in and size out. If f leaves it alone, the Answer reports
  // the capacity, which is exactly what ShortSize::kUnchanged expects. A query made with capacity
  // 0 that writes no size therefore reports 0 and fails CheckInput's check for a size above 0.
  u32 size = capacity;
  const s32 status = f(&size);
  return {status, size};
}

// ---- Guards of state the rows change ---------------------------------------------------------

class CtypeLocale {
 public:
  // The name setlocale returns lives in storage that a later setlocale call may overwrite, so it
  // is copied into a std::string before the body changes the locale. The locale belongs to the
  // whole process, which is why it must be put back when the row ends.
  explicit CtypeLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    // A missing locale is a non-fatal failure, and setlocale then leaves the old one in place.
    // CheckRow only gives up early on fatal failures, so the row still makes its inputs, but
    // CheckInput sees the failure after its first query and the row stops at that input.
    if (std::setlocale(LC_CTYPE, name) == nullptr) ADD_FAILURE() << name << " locale missing";
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

// The shared_ptr<void> remembers how to destroy a CtypeLocale, so dropping the handle restores the
// old locale. CheckRow holds it until its last input has run.
std::shared_ptr<void> Utf8Locale() { return std::make_shared<CtypeLocale>("C.UTF-8"); }

struct IpFamily {
  // The struct has no data: constructing it is the whole effect. Rows reach it through
  // AttachedIpFamily as their environment, so the attach comes before the row's inputs are made
  // and called, and the XML builder test constructs one directly.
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
    // Zero has to be listed by hand because RandomCodePoint never returns it. The two ends of the
    // surrogate range are listed because random draws would seldom hit them.
    std::vector<u32> codes = {0, 0xD800, 0xDFFF};
    // Each limit and its successor straddle a change of UTF-8 length: 0x7F takes one byte and 0x80
    // two, 0x7FF two and 0x800 three. An error of one in a length comparison shows at these pairs.
    for (u32 limit : kUtf8LengthLimits) {
      codes.push_back(limit);
      codes.push_back(limit + 1);
    }
    codes.pop_back();  // 0x80000000 cannot be encoded
    // RandomCodePoint picks the encoded length first and then a code of that length, so the six
    // lengths get about equal shares. A plain uniform draw up to 0x7FFFFFFF would give six-byte
    // codes about 31 times in 32.
    for (int i = 0; i < 400; ++i) codes.push_back(RandomCodePoint(rng, 0x7FFFFFFF, false));
    std::vector<Input> inputs;
    for (u32 code : codes) {
      // The outer lambda runs long after this loop has ended, so it captures the code by value.
      // The inner one runs at once inside Sized and may capture by reference.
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
    // 0xFFFF is the last code that fits one unit and 0x10000 the first that needs a surrogate
    // pair. 0x10FFFF is the largest code a pair can hold, 0xDBFF 0xDFFF.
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
  // The source texts must end at their first zero unit, since convert gets a pointer and no
  // length. The generators keep to that by never producing a zero inside a text.
  std::vector<Input> inputs;
  for (const std::u16string& text : texts) {
    // Calls are std::function objects and get copied along with their inputs. Sharing the source
    // keeps those copies small and keeps the pointer from c_str() valid for as long as a copy of
    // the call exists.
    auto source = std::make_shared<std::u16string>(text);
    inputs.push_back(
        {std::to_string(text.size()) + " units", [source, convert](void* dest, u32 capacity) {
           return Sized(capacity, [&](u32* size) {
             return convert(static_cast<astring*>(dest), size,
                            reinterpret_cast<const ustring*>(source->c_str()));
           });
         }});
  }
  return inputs;
}

// The counterpart of Ucs2Inputs for converters that write UCS-2. Rows built on it leave unitBytes
// at 1, so their sizes count bytes, and they shorten by both 1 and 2 to try half a unit and a
// whole unit less.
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

// Surrogate codes are kept out, so lone surrogates never appear, but with a maxCode of 0x10FFFF
// the codes above 0xFFFF still become proper pairs in Utf16Of. With a maxCode of 0xFFFF there are
// no pairs at all, so one unit is one character.
std::vector<std::u16string> Ucs2Texts(Rng& rng, u32 maxCode) {
  std::vector<std::u16string> texts;
  for (const auto& codes : CodePointTexts(rng, 300, 5000, maxCode, true)) {
    texts.push_back(Utf16Of(codes));
  }
  return texts;
}

// The 300 is the number of random-length texts; CodePointTexts puts single-character texts before
// them. With a maxCode of 0x7FFFFFFF that makes 6 length limits, maxCode itself and 300 texts, 307
// in all. A text of 5000 characters can reach 30000 bytes. No text contains a NUL, so c_str()
// shows the whole of it.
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
  // The converter is passed as a plain function pointer, so a function with the same three
  // parameters can share Ucs2Inputs, as UCS2ToEscape and the locale converters do.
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
  row.inputs = [](Rng& rng) {
    return Utf8Inputs(Utf8Texts(rng, 0x10FFFF, false), UTF8StrToUCS2Str);
  };
  return row;
}

// The locale converters in C.UTF-8; the short-buffer answer is the library's choice there.
Row UnitsToLocalRow(const char* name, s32 (*convert)(astring*, u32*, const ustring*)) {
  Row row;
  row.name = name;
  row.queryStatuses = {kOk};
  row.shortAnswer = kTooSmallSizeLeft;
  // CheckInput skips a short case whose capacity would fall below this. If the query gives 1, one
  // less would be 0 and would ask for the size again, so such a text gets no short case.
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
  // With the two shortenings above, a need of 2 is still tried at capacity 1, while the step of 2
  // would reach 0 and is skipped.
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
    // Three fixed texts come first: an empty one, one made of the characters that commonly have an
    // escape of their own, and 3000 copies of one control character, so that a long result comes
    // entirely from escapes.
    std::vector<std::u16string> texts = {u"", u"\t\n\r\\\"\x7f", std::u16string(3000, u'\x1')};
    for (u32 length : TextLengths(rng, 300, 5000)) {
      std::u16string text;
      // Any unit but zero: controls, ASCII, lone surrogates and the rest all escape.
      for (u32 i = 0; i < length; ++i) {
        // One unit in four is drawn from the whole 16-bit range and the rest from 1 to 0x7F, so
        // escapes and plain characters mix within a text. Units are drawn one by one, without
        // AppendUtf16, which is how unpaired surrogates arise. Zero is left out because it would
        // end the text early.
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
  // The formatter rows share this shape: make lists labelled calls, and the row wraps them as
  // inputs when CheckRow asks for them. make is captured by value because the row outlives this
  // function.
  Row row;
  row.name = name;
  row.queryStatuses = {kOk};
  row.shortBy = {1, 2};
  // These formatters answer a short buffer with FAILURE, not BUFFER_TOO_SMALL, so neither of the
  // shared constants fits.
  row.shortAnswer = {SUPT_STATUS_FAILURE, ShortSize::kUnchanged};
  row.inputs = [make](Rng& rng) {
    std::vector<Input> inputs;
    for (auto& made : make(rng)) inputs.push_back({made.first, made.second});
    return inputs;
  };
  return row;
}

// Both integer rows index this table with a draw from 0 to 6, so a change in its length has to be
// followed there. The rows expect success for each entry, including 0, 7 and 36.
const u32 kRadixes[] = {2, 8, 10, 16, 0, 7, 36};

std::vector<u32> Words(Rng& rng) {
  std::vector<u32> words = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  // Shifting by 0 to 31 bits spreads the values over all magnitudes: a shift of 24 leaves at most
  // 255 and one of 31 leaves 0 or 1. Without it most values would have ten decimal digits and
  // short results would hardly be tried.
  for (int i = 0; i < 300; ++i) words.push_back(static_cast<u32>(rng()) >> Uniform(rng, 0, 31));
  return words;
}

Row Signed32ToUcs2Row() {
  return Ucs2FormatterRow("UCS2Signed32ToStr", [](Rng& rng) {
    std::vector<std::pair<std::string, Call>> calls;
    for (u32 word : Words(rng)) {
      // The fixed words become the signed edges here: 0x80000000 turns into -2147483648 and
      // 0xFFFFFFFF into -1.
      const s32 value = static_cast<s32>(word);
      // The radix is drawn when the input is made, not inside the call. CheckInput calls one input
      // several times and compares the sizes, so the query and the writes must all use the same
      // radix.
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

// Works like the signed row without the cast. CheckRow seeds the generator from the row's name, so
// the random words here differ from the signed row's while the five fixed ones are the same.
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
  // These 18 values must stay at the front: FormatterRow picks by an index from 0 to 17 and so
  // relies on reaching only them. 0.0005 and 999.9995 lie where rounding to three decimals can
  // change the digits or add one in front of the point.
  std::vector<d64> values = {0.0,       -0.0,    1e26,     -1e26,   1e27,         -1e27,
                             1e30,      DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, INFINITY,
                             -INFINITY, NAN,     0.0005,   -0.0005, 999.9995,     1e15};
  std::uniform_real_distribution<d64> mantissa(1.0, 10.0);
  for (int i = 0; i < 300; ++i) {
    // The exponent runs from -310 to 310, a little past what a double holds at both ends. Large
    // draws overflow to infinity (5 times 10 to the 308 already does) and the smallest give
    // subnormal numbers, so both turn up among the random values too.
    const int exponent = static_cast<int>(Uniform(rng, 0, 620)) - 310;
    d64 value = mantissa(rng) * std::pow(10.0, exponent);
    if (Uniform(rng, 0, 1) == 1) value = -value;
    values.push_back(value);
  }
  return values;
}

// Seventeen significant digits are enough to tell any two doubles apart, so a failure's label
// identifies the exact value. The longest form, such as -1.7976931348623157e+308, has 24
// characters and fits the array.
std::string DoubleLabel(d64 value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

Row DoubleToUcs2Row() {
  return Ucs2FormatterRow("UCS2DoubleToStr", [](Rng& rng) {
    std::vector<std::pair<std::string, Call>> calls;
    for (d64 value : Doubles(rng)) {
      // One precision in four comes from 0 to 400 and the others from 0 to 6, which mixes ordinary
      // requests with very large ones. Like the radix, it is fixed per input so that repeated
      // calls agree.
      const s32 precision =
          static_cast<s32>(Uniform(rng, 0, 3) == 0 ? Uniform(rng, 0, 400) : Uniform(rng, 0, 6));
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

// The values are never negative and fit an s32. The time rows widen them to time_t, while the
// typed-value rows use the four bytes as they are.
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
                         // The formatter takes a pointer to a time_t, so the s32 is widened into a
                         // local that lives for the length of the call.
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
  // This function has no size pointer, so even the measuring call needs a capacity argument, and
  // the largest one keeps the measurement from being limited. No memory of that size is allocated,
  // because queryWithBuffer is false and CheckInput then passes a null destination.
  row.queryCapacity = UINT32_MAX;
  row.queryStatuses = {kOk};
  row.minCapacity = 1;
  row.shortAnswer = kCut;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    for (d64 value : Doubles(rng)) {
      inputs.push_back({DoubleLabel(value), [value](void* dest, u32 capacity) {
                          // The return value counts characters without the terminator, and the row
                          // adds 1 to get a size. If a value needs 6, a capacity of 5 stores 4
                          // characters and reports 5, the full capacity, as kCut demands. The
                          // status is always success, since the function returns a count instead.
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
  // With this flag the query runs in a real 64-byte buffer, and the size of what it wrote becomes
  // the need. For a 24-character text that is 25, so the short case offers 24 and expects 23
  // characters and a terminator.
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
                          // strnlen stops at the capacity, so a result without a terminator is not
                          // read beyond its buffer. CheckInput's buffers start filled with 0x5A,
                          // so no stray zero hides a missing terminator: the size then comes out
                          // as capacity plus 1 and fails the comparison.
                          return Answer{kOk, static_cast<u32>(strnlen(text, capacity)) + 1};
                        }});
    }
    return inputs;
  };
  return row;
}

// The formatter stores at most the capacity less one and measures with a null buffer; its
// truncation flag stands for BUFFER_TOO_SMALL here, with the cut text's size.
s32 Format(astring* buf, u32 capacity, u32* truncated, const char* format, ...) {
  // OSvsnprintf takes a va_list, so this wrapper lets the row write its calls with ordinary
  // arguments. va_end must follow the call and come before the return.
  va_list args;
  va_start(args, format);
  const s32 stored = OSvsnprintf(buf, capacity, truncated, format, args);
  va_end(args);
  return stored;
}

Row FormatterRow() {
  Row row;
  row.name = "OSvsnprintf (cuts; its truncation flag as BUFFER_TOO_SMALL)";
  row.queryCapacity = UINT32_MAX;
  row.queryStatuses = {kOk};
  row.minCapacity = 1;
  // This constant fits although the function has no size pointer. On a cut the formatter stores
  // capacity less one, and the row adds one for the terminator: a need of 11 tried with 10 stores
  // 9 and reports 10, which CheckInput sees as an unchanged size.
  row.shortAnswer = kTooSmallSizeLeft;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    const std::vector<std::string> texts = Utf8Texts(rng, 0x7FFFFFFF, false);
    const std::vector<std::u16string> units = Ucs2Texts(rng, 0x10FFFF);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string text = texts[i];
      // There are slightly fewer wide texts than byte texts (304 against 307), so the index wraps
      // round and the last few reuse the first ones.
      const std::u16string wide = units[i % units.size()];
      const s32 number = static_cast<s32>(rng());
      const int width = static_cast<int>(Uniform(rng, 0, 300));
      const int precision = static_cast<int>(Uniform(rng, 0, 40));
      // The index reaches only the 18 fixed values at the head of Doubles, so infinities, NaN and
      // DBL_MAX, with its 309 digits before the point, come up often. The random rest of the list
      // is built and dropped, but it still advances the generator, so changing it changes the
      // later draws of this row.
      const d64 value = Doubles(rng)[Uniform(rng, 0, 17)];
      // The four forms take turns, so each sees about a quarter of the texts. Widths up to 300
      // often make padding the larger part of the result.
      const u32 form = static_cast<u32>(i % 4);
      inputs.push_back(
          {Describe(text) + " form " + std::to_string(form), [=](void* dest, u32 capacity) {
             // Starts at 0 so that a call which does not touch the flag counts as having stored
             // the whole text.
             u32 truncated = 0;
             auto buf = static_cast<astring*>(dest);
             const ustring* ucs2 = reinterpret_cast<const ustring*>(wide.c_str());
             s32 stored = 0;
             switch (form) {
               case 0:
                 stored = Format(buf, capacity, &truncated, "%s", text.c_str());
                 break;
               case 1:
                 // The star takes its width from the argument list, and the minus sign pads on the
                 // right. The text is never cut by the width, so a long text exceeds it.
                 stored = Format(buf, capacity, &truncated, "%-*s|%d|%#x", width, text.c_str(),
                                 number, number);
                 break;
               case 2:
                 stored = Format(buf, capacity, &truncated, "%.*f %e %g", precision, value, value,
                                 value);
                 break;
               default:
                 // This form passes UCS-2 units for the string conversion, not the wchar_t text
                 // that the C library's own printf expects there. The result's size in bytes
                 // therefore differs from the number of units.
                 stored = Format(buf, capacity, &truncated, "%S%*o", ucs2, width, number);
                 break;
             }
             return Answer{truncated != 0 ? kTooSmall : kOk, static_cast<u32>(stored) + 1};
           }});
    }
    return inputs;
  };
  return row;
}

// ---- Typed values ------------------------------------------------------------------------------

struct TypedValue {
  std::string label;
  // The low byte holds the type code and the byte above it the format flag, so a word is built by
  // or-ing the two. The XML builder test takes it apart again with 0xFF and 0xFF00.
  u32 typeWord;
  std::vector<unsigned char> bytes;  // the value in memory
};

// The template argument decides how many bytes are stored, and that count is later passed as the
// value's size. This is why the callers name narrow types explicitly: BytesOf<int16_t> gives 2
// bytes, whereas a promoted int would give 4.
template <typename T>
std::vector<unsigned char> BytesOf(T value) {
  std::vector<unsigned char> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

const u32 kFlags[] = {XLT_FORMAT_DEFAULT, XLT_FORMAT_BINARY, XLT_FORMAT_OCTAL, XLT_FORMAT_DECIMAL,
                      XLT_FORMAT_HEX};

// The upper bound 4 is the last index of the five flags above and has to move with the table.
u32 RandomFlag(Rng& rng) { return kFlags[Uniform(rng, 0, 4)]; }

// A size of 0 gives an empty vector, whose data() may be null. WriteInputs allows for that.
std::vector<unsigned char> RandomBlock(Rng& rng, u32 size) {
  std::vector<unsigned char> block(size);
  for (unsigned char& b : block) b = static_cast<unsigned char>(rng());
  return block;
}

// Values of the codes whose query answers a fixed minimum (or, for D64, at least it).
std::vector<TypedValue> MinimumSizedValues(Rng& rng) {
  std::vector<TypedValue> values;
  // Each word yields ten values, one for each integer-like type, with one flag shared by the ten.
  // The 305 words thus give 3050 inputs, each cast keeping just the low bits its type can hold.
  for (u32 word : Words(rng)) {
    const u32 flag = RandomFlag(rng);
    const std::string tag = " " + Hex(word) + " flag " + Hex(flag);
    // Masking with 3 gives 0 to 3, so true values other than 1 are tried as well.
    values.push_back({"BOOLN" + tag, XLT_TYPE_BOOLN | flag, BytesOf<booln>(word & 3)});
    values.push_back({"S8" + tag, XLT_TYPE_S8 | flag, BytesOf<int8_t>(static_cast<int8_t>(word))});
    values.push_back(
        {"S16" + tag, XLT_TYPE_S16 | flag, BytesOf<int16_t>(static_cast<int16_t>(word))});
    values.push_back({"S32" + tag, XLT_TYPE_S32 | flag, BytesOf<s32>(static_cast<s32>(word))});
    values.push_back({"U8" + tag, XLT_TYPE_U8 | flag, BytesOf<u8>(static_cast<u8>(word))});
    values.push_back({"U16" + tag, XLT_TYPE_U16 | flag, BytesOf<u16>(static_cast<u16>(word))});
    values.push_back({"U32" + tag, XLT_TYPE_U32 | flag, BytesOf<u32>(word)});
    // The upper half is a fresh random number and the lower half is the word. The widening has to
    // happen before the shift, or the upper bits would be lost.
    const u64 wide = (u64{static_cast<u32>(rng())} << 32) | word;
    values.push_back({"S64" + tag, XLT_TYPE_S64 | flag, BytesOf<s64>(static_cast<s64>(wide))});
    values.push_back({"U64" + tag, XLT_TYPE_U64 | flag, BytesOf<u64>(wide)});
    values.push_back({"LANGID" + tag, XLT_TYPE_LANGID | flag, BytesOf<u32>(word & 0xFFF)});
  }
  // The two 64-bit extremes are added by hand, since random upper halves would practically never
  // produce them.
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
  // Blocks draw from three of the five format flags only, so the index below stops at 2.
  const u32 blockFlags[] = {XLT_FORMAT_DEFAULT, XLT_FORMAT_BINARY, XLT_FORMAT_HEX};
  for (u32 size : TextLengths(rng, 200, 3000)) {
    if (size == 0) size = 1;  // an empty block has no text
    const u32 flag = blockFlags[Uniform(rng, 0, 2)];
    values.push_back({"BINARY " + std::to_string(size) + " bytes flag " + Hex(flag),
                      XLT_TYPE_BINARY | flag, RandomBlock(rng, size)});
  }
  // Lengths are clamped to 200, so the fixed 255 and 256 both become 200. A length of 0 stays in
  // here, unlike in the loop above, and stands for a block with no bytes.
  for (u32 size : TextLengths(rng, 100, 200)) {
    values.push_back(
        {"HEXBLOCK " + std::to_string(size) + " bytes", XLT_TYPE_HEXBLOCK, RandomBlock(rng, size)});
  }
  // These addresses are the reason WriteTextSizedRow attaches the IP family before its inputs run.
  for (u32 word : Words(rng)) {
    values.push_back({"IPV4ADDR " + Hex(word), XLT_TYPE_IPV4ADDR, BytesOf(word)});
  }
  for (const std::string& text : Utf8Texts(rng, 0x7FFFFFFF, false)) {
    std::vector<unsigned char> bytes(text.begin(), text.end());
    // The terminator is stored with the text, so the value size passed later includes it and an
    // empty text still has one byte.
    bytes.push_back(0);
    values.push_back({"ASTRING " + Describe(text), XLT_TYPE_ASTRING, bytes});
  }
  return values;
}

std::vector<TypedValue> Ucs2Values(Rng& rng) {
  std::vector<TypedValue> values;
  for (const std::u16string& text : Ucs2Texts(rng, 0x10FFFF)) {
    // The extra unit is the terminator. Copying it is allowed because c_str() guarantees a zero
    // unit after the last one, so the memcpy may read one unit past size().
    std::vector<unsigned char> bytes((text.size() + 1) * 2);
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    values.push_back(
        {"USTRING " + std::to_string(text.size()) + " units", XLT_TYPE_USTRING, bytes});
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
                        // memcpy must not get a null source even for 0 bytes, and an empty vector
                        // may give one. The aligned block has size / 8 + 1 elements, so it is
                        // never empty either: 0 bytes give one element and 8 bytes give two.
                        if (!stored->bytes.empty()) {
                          std::memcpy(aligned.data(), stored->bytes.data(), stored->bytes.size());
                        }
                        return Sized(capacity, [&](u32* size) {
                          return XLTTypeValueToUTF8(
                              aligned.data(), static_cast<u32>(stored->bytes.size()),
                              static_cast<astring*>(dest), size, stored->typeWord);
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
  // The short case is still measured from the query's size, not from the text. If the query gives
  // 32 and the write reports 4, a capacity of 31 must be refused and answered with 32 although the
  // text would fit. With kSame, a text below the minimum would fail the exact write.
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

// Kept apart from the other text-sized codes because a short capacity leaves the size here. The
// query itself, made with a null destination and 0, still has to report the need.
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

// Each byte becomes two digits. The zero padding matters because the pairs have no separator:
// without it the bytes 0x01 0x23 would read as "123" instead of "0123".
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
  // Removes the comma after the last item, so 0x01 and 0xAB give "0x01,0xAB". The block must not
  // be empty, because pop_back on an empty string is undefined. Callers skip a size of 0 or raise
  // it to 1.
  text.pop_back();
  return text;
}

// Texts every code reads successfully.
std::vector<TypedText> ReadableTexts(Rng& rng, bool ucs2) {
  std::vector<TypedText> texts;
  if (ucs2) {
    // Codes stop at 0x10FFFF because UTF-16 cannot hold more. Surrogate codes are allowed, as in
    // Utf8ToUcs2Row.
    for (const std::string& text : Utf8Texts(rng, 0x10FFFF, false)) {
      texts.push_back({"USTRING " + Describe(text), XLT_TYPE_USTRING, text});
    }
    return texts;
  }
  const char* languages[] = {"en_US", "en_GB", "de",    "es", "fr",
                             "ja",    "ko",    "pt_BR", "zh", "zh_TW"};
  for (u32 word : Words(rng)) {
    // Values from 0 to 99 fit even the signed 8-bit type, so one decimal text serves several of
    // the narrow types below.
    const std::string decimal = std::to_string(word % 100);
    texts.push_back({"BOOLN", XLT_TYPE_BOOLN, (word & 1) != 0 ? "TRUE" : "false"});
    texts.push_back({"S8 " + decimal, XLT_TYPE_S8, decimal});
    // A text of decimal digits is also a valid hexadecimal one, so the flag does not make it
    // unreadable.
    texts.push_back({"S16 " + decimal, XLT_TYPE_S16 | XLT_FORMAT_HEX, decimal});
    texts.push_back({"S32", XLT_TYPE_S32, std::to_string(static_cast<s32>(word))});
    texts.push_back({"S64", XLT_TYPE_S64, std::to_string(static_cast<s32>(word))});
    // Octal has only the digits 0 to 7, so the text is a single digit taken modulo 8. A value such
    // as 98 would not be octal text.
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
    // One random block is written in three ways: plain digit pairs, a comma-separated list under
    // the hex flag, and pairs again for the other block type.
    texts.push_back({"BINARY hex" + tag, XLT_TYPE_BINARY, HexText(block)});
    texts.push_back({"BINARY list" + tag, XLT_TYPE_BINARY | XLT_FORMAT_HEX, HexListText(block)});
    texts.push_back({"HEXBLOCK" + tag, XLT_TYPE_HEXBLOCK, HexText(block)});
  }
  for (const std::string& text : Utf8Texts(rng, 0x7FFFFFFF, false)) {
    texts.push_back({"ASTRING " + Describe(text), XLT_TYPE_ASTRING, text});
  }
  return texts;
}

// The mirror of WriteInputs: text goes in and the value's bytes come out. dest is passed on
// untyped because the type word decides what is stored there.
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

// minCapacity stays 0, so a value of one byte has its short case at capacity 0. That call passes a
// real pointer, unlike the query, and must give the same status and need.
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
  std::vector<std::vector<unsigned char>> addrs = {
      std::vector<unsigned char>(4, 0), std::vector<unsigned char>(4, 0xFF),
      std::vector<unsigned char>(16, 0), std::vector<unsigned char>(16, 0xFF)};
  for (int i = 0; i < 300; ++i) {
    std::vector<unsigned char> addr = RandomBlock(rng, Uniform(rng, 0, 1) == 0 ? 4 : 16);
    for (unsigned char& b : addr) {
      // Each byte is cleared one time in three. An IPv6 group is zero only when both its bytes
      // are, about one group in nine, so zero runs of differing length and position arise for the
      // text form to shorten.
      if (Uniform(rng, 0, 2) == 0) b = 0;
    }
    addrs.push_back(std::move(addr));
  }
  return addrs;
}

// The length alone decides the family: 4 bytes mean IPv4 and anything else counts as IPv6.
// Addresses makes only 4 and 16.
u32 FamilyOf(const std::vector<unsigned char>& addr) {
  return addr.size() == 4 ? IP_FAMILY_IPV4 : IP_FAMILY_IPV6;
}

// InetAddrNetworkToUTF8 offers no query and leaves the size on a short buffer: a caller sizes
// from a first call into INET6_ADDRSTRLEN bytes.
Row InetTextRow() {
  Row row;
  row.name = "InetAddrNetworkToUTF8 (no query: sized by a call into 46 bytes)";
  row.queryWithBuffer = true;
  // INET6_ADDRSTRLEN has room for the longest text of either family with its terminator, so the
  // first call should succeed and the size it leaves becomes the need.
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
  // Sixteen bytes hold an IPv6 address, the larger of the two families. The first call's reported
  // size, not this capacity, is what CheckInput then uses as the need.
  row.queryCapacity = 16;
  row.queryStatuses = {kOk};
  row.shortAnswer = kTooSmallSizeLeft;
  row.environment = AttachedIpFamily;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    for (const auto& addr : Addresses(rng)) {
      char text[INET6_ADDRSTRLEN];
      // The source text comes from the system's inet_ntop and not from the library's own
      // formatter, so this row does not depend on InetAddrNetworkToUTF8.
      inet_ntop(addr.size() == 4 ? AF_INET : AF_INET6, addr.data(), text, sizeof text);
      const u32 family = FamilyOf(addr);
      // The lambda keeps its own std::string, because the text array goes away at the end of this
      // iteration and the call runs later.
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
  // queryCapacity stays 0, so the query gets a non-null pointer to a buffer of no bytes. Its guard
  // region starts at the first byte, so even a one-byte write during the query is noticed.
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
  // Takes back the names that Set recorded, so the process environment does not keep the random
  // values once the object is gone.
  ~ScopedVariables() {
    for (const std::string& name : names_) unsetenv(name.c_str());
  }
  std::string Set(const std::string& value) {
    // The number of names so far makes each name new, so one input never replaces the value
    // another will read. The values contain no NUL, which setenv could not store.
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
  // The object is shared by the environment and input lambdas, and the environment hands out that
  // same object. CheckRow's handle is therefore not the last owner: the variables stay set until
  // the row's own lambdas are destroyed.
  auto variables = std::make_shared<ScopedVariables>();
  row.environment = [variables] { return variables; };
  row.inputs = [variables](Rng& rng) {
    std::vector<Input> inputs;
    for (const std::string& value : Utf8Texts(rng, 0x7FFFFFFF, false)) {
      const std::string name = variables->Set(value);
      inputs.push_back({Describe(value), [name](void* dest, u32 capacity) {
                          // getenv_s reports through a size_t, so the row uses a local of that
                          // type instead of Sized. It starts at 0, so a call that reports nothing
                          // fails the query's size check.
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

// ---- Registry, install paths and log paths -----------------------------------------------------

// Rounds of product registry contents under one private host (registry, file locks, install-path
// cache): an input of a round loads its registry, rebuilding the cache, when it is called first.
class RegistryRounds {
 public:
  std::shared_ptr<void> Attach() {
    host_ = std::make_unique<pyxcfl_test::LogHost>();
    // A run with a new host must load its registry again, so the record of what was loaded is
    // cleared together with the replacement of the host.
    loaded_ = nullptr;
    // The handle points at this object but does not own it: its deleter only drops the host. The
    // object itself is kept alive by the row's lambdas, so a row can be attached again later.
    // MakeDir, root and the calls from InRound need a live handle.
    return std::shared_ptr<void>(this, [](RegistryRounds* rounds) { rounds->host_.reset(); });
  }

  const std::string& root() const { return host_->root(); }

  // A new directory below root() whose path has `length` bytes (at least root's plus 3).
  std::string MakeDir(Rng& rng, std::size_t length) {
    // The counter gives each directory a name of its own under the root, also across rounds, so
    // two products never share one.
    std::string path = root() + "/" + std::to_string(made_++);
    mkdir(path.c_str(), 0755);
    while (path.size() + 2 <= length) {
      // Adds nested parts of at most 40 characters until no further slash and name fit. With 12
      // bytes so far and a length of 20 the room is 7; a name of 6 then gives 19, and the loop
      // ends there. The path thus ends at the asked length or one byte below it. RandomName never
      // starts with a dot, so no part can be "." or "..".
      const std::size_t room = length - path.size() - 1;
      path +=
          "/" + RandomName(rng, Uniform(rng, 1, static_cast<u32>(std::min<std::size_t>(room, 40))));
      mkdir(path.c_str(), 0755);
    }
    return path;
  }

  // The call, run with the registry lines loaded.
  Call InRound(std::shared_ptr<const std::string> lines, Call call) {
    return [this, lines, call](void* dest, u32 capacity) {
      // Rounds are told apart by the address of their text, not its content. The captured
      // shared_ptr keeps that address in use, so no other round can have it. Inputs of one round
      // follow each other, so a round's registry is loaded once, at its first call, and not before
      // each of the calls CheckInput makes.
      if (loaded_ != lines.get()) {
        host_->UseRegistry(*lines);
        loaded_ = lines.get();
      }
      return call(dest, capacity);
    };
  }

 private:
  std::unique_ptr<pyxcfl_test::LogHost> host_;
  // A borrowed pointer used only for comparison. Null means that nothing has been loaded into the
  // current host.
  const std::string* loaded_ = nullptr;
  unsigned made_ = 0;
};

// The two arrays are walked separately: the key words to write the registry lines and the types to
// make the queries. With a line for each key word, a queried product has a directory of its own
// for each kind of path.
const u32 kPathTypes[] = {SUPT_PATH_INSTALL, SUPT_PATH_VARDATA, SUPT_PATH_LOG, SUPT_PATH_CONFIGTOOL,
                          SUPT_PATH_INI};
const char* const kPathKeyWords[] = {"installpath", "vardatapath", "logpath", "configtool",
                                     "inipath"};

// Rows over rounds of registries; make(rounds, rng, round) gives the round's lines and inputs.
using RoundMaker = std::function<std::pair<std::string, std::vector<std::pair<std::string, Call>>>(
    RegistryRounds&, Rng&, int)>;

// Completes a row whose conventions are already set by adding its environment and inputs. make
// runs for all rounds before the first call, so directories of later rounds exist early, but each
// round's lines are loaded only when its first input is called. The host must be attached by then,
// because make may ask for its root.
Row RegistryRow(Row row, int roundCount, RoundMaker make) {
  auto rounds = std::make_shared<RegistryRounds>();
  row.environment = [rounds] { return rounds->Attach(); };
  row.inputs = [rounds, roundCount, make](Rng& rng) {
    std::vector<Input> inputs;
    for (int round = 0; round < roundCount; ++round) {
      auto made = make(*rounds, rng, round);
      auto lines = std::make_shared<const std::string>(made.first);
      for (auto& call : made.second) {
        inputs.push_back({"round " + std::to_string(round) + ", " + call.first,
                          rounds->InRound(lines, call.second)});
      }
    }
    return inputs;
  };
  return row;
}

// Every product's five directories at random depths; some rounds leave out the suite's own keys,
// so that its directory comes from one of its products.
std::pair<std::string, std::vector<u32>> ProductDirectories(RegistryRounds& rounds, Rng& rng,
                                                            int round, std::string* lines) {
  std::vector<u32> ids;
  // Rounds repeat in threes. Round 0 writes keys for each product, round 1 leaves out the suite's,
  // and round 2 leaves out one further product as well. The suite's id is queried in every round,
  // whereas a left-out product is not queried at all.
  for (const ProductIDEntry& product : pGKnownProductIDS) {
    const bool suite = product.productID == 0xFFFFFFFFu;
    if (suite) ids.push_back(product.productID);
    if (suite && round % 3 != 0) continue;
    // Without the suite's keys: in one round of three only ZTDataEngine names its directory.
    if (round % 3 == 2 && std::string(product.pSID) == "Probeworks") continue;
    if (!suite) ids.push_back(product.productID);
    for (const char* keyWord : kPathKeyWords) {
      // The upper bound of 253 leaves a byte for the slash that one directory in four gets below,
      // which keeps the value within 254. The root's path may have at most 250 bytes, or the
      // bounds of the draw would cross.
      const std::size_t length = Uniform(rng, static_cast<u32>(rounds.root().size()) + 3, 253);
      std::string dir = rounds.MakeDir(rng, length);
      if (Uniform(rng, 0, 3) == 0) dir += "/";
      *lines += std::string(product.pSID) + "." + keyWord + "=" + dir + "\n";
    }
  }
  return {*lines, ids};
}

Row CachedPathRow() {
  Row row;
  row.name = "SUPTMiscGetPathByProductIDandType";
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  // Eight rounds cover the three registry variants at least twice each. The text and the ids come
  // back separately: the lines through the pointer argument, the ids as the second member.
  return RegistryRow(row, 8, [](RegistryRounds& rounds, Rng& rng, int round) {
    std::string lines;
    const std::vector<u32> ids = ProductDirectories(rounds, rng, round, &lines).second;
    std::vector<std::pair<std::string, Call>> calls;
    for (u32 id : ids) {
      for (u32 type : kPathTypes) {
        calls.push_back({"product " + Hex(id) + " type " + std::to_string(type),
                         [id, type](void* dest, u32 capacity) {
                           return Sized(capacity, [&](u32* size) {
                             return SUPTMiscGetPathByProductIDandType(
                                 id, type, static_cast<astring*>(dest), size);
                           });
                         }});
      }
    }
    return std::make_pair(lines, calls);
  });
}

// A null path is refused: the query is a capacity of 0. The write removes one trailing '/' (and
// for the suite may take a product's parent), so it may report less than the query.
Row RegistryPathRow() {
  Row row;
  row.name = "OSInitProductInstallPath (capacity 0; the write may report less)";
  row.queryWithBuffer = true;
  row.queryStatuses = {kTooSmall};
  // The short case still counts from the query. If the query gives 6 and the write reports 5, a
  // capacity of 5 must be refused and answered with 6.
  row.success = SuccessSize::kAtMost;
  row.shortAnswer = kTooSmallWithNeed;
  return RegistryRow(row, 9, [](RegistryRounds& rounds, Rng& rng, int round) {
    std::string lines;
    const std::vector<u32> ids = ProductDirectories(rounds, rng, round, &lines).second;
    std::vector<std::pair<std::string, Call>> calls;
    for (u32 id : ids) {
      for (u32 type : kPathTypes) {
        calls.push_back({"product " + Hex(id) + " type " + std::to_string(type),
                         [id, type](void* dest, u32 capacity) {
                           return Sized(capacity, [&](u32* size) {
                             // The id is passed as a signed number here, so the suite's 0xFFFFFFFF
                             // arrives as -1.
                             return OSInitProductInstallPath(static_cast<s32>(id), type,
                                                             static_cast<astring*>(dest), size);
                           });
                         }});
      }
    }
    return std::make_pair(lines, calls);
  });
}

// Registry values as they stand: any text without blanks at its ends, up to 8000 bytes.
Row RegistryValueRow() {
  Row row;
  row.name = "OSInitInstallPathByKeyName (capacity 0)";
  row.queryWithBuffer = true;
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  return RegistryRow(row, 3, [](RegistryRounds&, Rng& rng, int round) {
    std::string lines;
    std::vector<std::pair<std::string, Call>> calls;
    int index = 0;
    for (u32 length : TextLengths(rng, 100, 8000)) {
      // The length is a lower bound. Whole characters are added until it is reached, so a
      // four-byte one can overshoot it by up to three bytes: 254 bytes plus 4 give 258 for a
      // length of 255.
      std::string value;
      while (value.size() < length) AppendUtf8(value, RandomCodePoint(rng, 0x10FFFF, true));
      // A line feed would end the registry line, and blanks could stand at the ends of the value.
      // Going byte by byte does not break longer characters, because all their UTF-8 bytes are
      // 0x80 or above, and replacing one byte by another keeps the length.
      for (char& c : value) {
        if (c == '\n' || c == ' ' || c == '\t' || c == '\r') c = '_';
      }
      // The round and a running index make each key unique, so a call finds the value written for
      // it: k0.0, k0.1, then k1.0 in the next round.
      const std::string key = "k" + std::to_string(round) + "." + std::to_string(index++);
      lines += key + "=" + value + "\n";
      calls.push_back({key + " " + Describe(value), [key](void* dest, u32 capacity) {
                         return Sized(capacity, [&](u32* size) {
                           return OSInitInstallPathByKeyName(key.c_str(),
                                                             static_cast<astring*>(dest), size);
                         });
                       }});
    }
    return std::make_pair(lines, calls);
  });
}

// A null destination with a size of 0 is a query: it cannot fit, so BUFFER_TOO_SMALL.
Row ExpandRow() {
  Row row;
  row.name = "SUPTMiscExpandZtInstallPathString";
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  return RegistryRow(row, 12, [](RegistryRounds& rounds, Rng& rng, int) {
    const std::size_t length = Uniform(rng, static_cast<u32>(rounds.root().size()) + 3, 254);
    // Each round has a single install path of random length, so the same kind of text expands by a
    // different amount from round to round.
    const std::string lines = "yuta.installpath=" + rounds.MakeDir(rng, length) + "\n";
    std::vector<std::pair<std::string, Call>> calls;
    const char* tokens[] = {"@ztinstallpath@", "@ZTInstallPath@", "@ZTINSTALLPATH@"};
    for (int i = 0; i < 25; ++i) {
      // Half of the texts have up to 20 characters and half up to 230. RandomName never produces
      // an '@', so a token can only come from the insertion below.
      std::string text = RandomName(rng, Uniform(rng, 0, Uniform(rng, 0, 1) == 0 ? 20 : 230));
      // Four texts in five get one token, in one of three spellings that differ only in letter
      // case. The position may be either end of the text. The remaining fifth has nothing to
      // expand.
      if (Uniform(rng, 0, 4) != 0) {
        text.insert(Uniform(rng, 0, static_cast<u32>(text.size())), tokens[Uniform(rng, 0, 2)]);
      }
      if (text.size() > 254) text.resize(254);
      calls.push_back({"'" + text + "'", [text](void* dest, u32 capacity) {
                         return Sized(capacity, [&](u32* size) {
                           return SUPTMiscExpandZtInstallPathString(
                               text.c_str(), static_cast<astring*>(dest), size);
                         });
                       }});
    }
    return std::make_pair(lines, calls);
  });
}

// The log path asks for 256 bytes, or its own size when that is larger: a capacity of 0 is
// answered with that.
Row LogPathRow() {
  Row row;
  row.name = "GetSMLogPathFileName (capacity 0; 256, or more for a longer path)";
  row.queryWithBuffer = true;
  row.queryStatuses = {kTooSmall};
  row.success = SuccessSize::kAtMost;
  row.shortAnswer = kTooSmallWithNeed;
  return RegistryRow(row, 40, [](RegistryRounds& rounds, Rng& rng, int) {
    // Directories up to the longest the cache keeps: their paths pass 255 bytes from 239.
    const std::size_t length = Uniform(rng, static_cast<u32>(rounds.root().size()) + 3, 254);
    const std::string lines = "Probeworks.logpath=" + rounds.MakeDir(rng, length) + "\n";
    std::vector<std::pair<std::string, Call>> calls;
    // Each flag alone and both together, each given to the log path and to its backup, make six
    // inputs a round, so 240 over the 40 rounds.
    for (u8 flags : {u8{SM_LOG_UNI_TXT}, u8{SM_LOG_XML}, u8{SM_LOG_UNI_TXT | SM_LOG_XML}}) {
      calls.push_back({"flags " + std::to_string(flags), [flags](void* dest, u32 capacity) {
                         return Sized(capacity, [&](u32* size) {
                           return GetSMLogPathFileName(flags, static_cast<astring*>(dest), size);
                         });
                       }});
      calls.push_back({"backup, flags " + std::to_string(flags), [flags](void* dest, u32 capacity) {
                         return Sized(capacity, [&](u32* size) {
                           return GetBackupSMLogPathFileName(flags, static_cast<astring*>(dest),
                                                             size);
                         });
                       }});
    }
    return std::make_pair(lines, calls);
  });
}

// The backup of the selected log is sized by its own path (GetBackupXMLLogPathFileName's rule),
// so its row is separate from the log path's fixed 256.
Row BackupPathRow() {
  Row row;
  row.name = "GetBackupXMLLogPathFileName (capacity 0)";
  row.queryWithBuffer = true;
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  row.inputs = [](Rng& rng) {
    std::vector<Input> inputs;
    for (u32 length : TextLengths(rng, 300, 2000)) {
      // The path always has at least two characters, a slash and one letter or mark, even for
      // length 0. The file is not created: the row works on the name alone.
      const std::string path = "/" + RandomName(rng, length + 1);
      inputs.push_back({Describe(path), [path](void* dest, u32 capacity) {
                          return Sized(capacity, [&](u32* size) {
                            return GetBackupXMLLogPathFileName(path.c_str(),
                                                               static_cast<astring*>(dest), size);
                          });
                        }});
    }
    return inputs;
  };
  return row;
}

// ---- INI files
// -----------------------------------------------------------------------------------

// A value byte: anything but LF and NUL, which end a line or a text.
char ValueByte(Rng& rng) {
  char c;
  do {
    // Each byte from 1 to 255 except the line feed is equally likely, so values hold blanks, '='
    // signs, brackets and bytes that are not valid UTF-8. The loop repeats only on a line feed.
    c = static_cast<char>(Uniform(rng, 1, 255));
  } while (c == '\n');
  return c;
}

std::string KeyName(Rng& rng) {
  std::string key = RandomName(rng, Uniform(rng, 1, 30));
  return key;
}

struct IniFiles {
  pyxcfl_test::TempDir dir;
  unsigned count = 0;
  // The counter gives each file a new name, so earlier files stay as written while their calls are
  // still to run.
  std::string Write(const std::string& content) {
    return dir.Write("f" + std::to_string(count++) + ".ini", content);
  }
};

// An INI file with a section of a few keys, the one sought among them, and its value.
struct IniValue {
  std::string section, key, value, content;
};

IniValue RandomIniValue(Rng& rng, u32 valueLength) {
  IniValue v;
  v.section = RandomName(rng, Uniform(rng, 0, 40));
  // The added letter keeps the key apart from the neighbours "before" and "after" in the same
  // section, which end in other letters.
  v.key = KeyName(rng) + "k";
  for (u32 i = 0; i < valueLength; ++i) v.value += ValueByte(rng);
  // The sought key also stands in an earlier section with the value x, and other keys surround it
  // in its own. The reader therefore has to find the right section and key and stop at the end of
  // the line.
  v.content = "[other]\n" + v.key + "=x\n[" + v.section + "]\nbefore=1\n" + v.key + "=" + v.value +
              "\nafter=2\n";
  return v;
}

// The file is opened anew for each call, so each read starts at the beginning and no position
// carries over from the query to the write. If it cannot be opened, the size of 0 fails
// CheckInput's query checks.
Call StreamCall(const std::string& path,
                std::function<s32(astring* dest, u32* size, FILE* stream)> read) {
  return [path, read](void* dest, u32 capacity) {
    FILE* stream = std::fopen(path.c_str(), "r");
    if (stream == nullptr) return Answer{SUPT_STATUS_FILE_NOT_FOUND, 0};
    const Answer answer =
        Sized(capacity, [&](u32* size) { return read(static_cast<astring*>(dest), size, stream); });
    std::fclose(stream);
    return answer;
  };
}

// A null value is a query: BUFFER_TOO_SMALL with the size.
Row GetValueRow() {
  Row row;
  row.name = "GetValue";
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  // The outer pointer exists as soon as the row is built, but the files are made only when the
  // environment runs. Building the table therefore creates no directory. The handle's deleter
  // empties the inner pointer again, while the lambdas keep the holder itself alive.
  auto files = std::make_shared<std::unique_ptr<IniFiles>>();
  row.environment = [files] {
    *files = std::make_unique<IniFiles>();
    return std::shared_ptr<void>(files.get(), [](std::unique_ptr<IniFiles>* f) { f->reset(); });
  };
  row.inputs = [files](Rng& rng) {
    std::vector<Input> inputs;
    for (u32 length : TextLengths(rng, 300, 8192)) {
      const IniValue v = RandomIniValue(rng, length);
      inputs.push_back(
          {Describe(v.value),
           StreamCall((*files)->Write(v.content), [v](astring* dest, u32* size, FILE* in) {
             return GetValue(v.section.c_str(), v.key.c_str(), dest, size, in);
           })});
    }
    return inputs;
  };
  return row;
}

// The key and section lists refuse a capacity below 2: the query is a capacity of 2, which a
// list of one empty name already fills.
Row NameListRow(bool sections) {
  Row row;
  row.name = sections ? "GetAllSections (capacity 2)" : "GetAllKeys (capacity 2)";
  row.queryWithBuffer = true;
  row.queryCapacity = 2;
  // Either status is right for the query: a list that fits in 2 succeeds and a longer one is
  // refused, and both answers must leave the size needed. When that is 2, the short case would be
  // 1 and is skipped by minCapacity.
  row.queryStatuses = {kOk, kTooSmall};
  row.minCapacity = 2;
  row.shortAnswer = kTooSmallWithNeed;
  auto files = std::make_shared<std::unique_ptr<IniFiles>>();
  row.environment = [files] {
    *files = std::make_unique<IniFiles>();
    return std::shared_ptr<void>(files.get(), [](std::unique_ptr<IniFiles>* f) { f->reset(); });
  };
  row.inputs = [files, sections](Rng& rng) {
    std::vector<Input> inputs;
    for (u32 count : TextLengths(rng, 150, 400)) {
      if (count == 0) count = 1;
      std::string content = "[first]\nx=1\n[s]\n";
      for (u32 i = 0; i < count; ++i) {
        // One name in ten is empty, which gives lines like "=3" or "[]". Both have to count in the
        // size like other names do.
        const std::string name =
            Uniform(rng, 0, 9) == 0 ? "" : RandomName(rng, Uniform(rng, 1, 60));
        // In section mode the list also includes "first" and "s" from the opening lines, so the
        // count in the label covers only the names added here.
        content += sections ? "[" + name + "]\n" : name + "=" + std::to_string(i) + "\n";
      }
      // A further section after the keys makes the reader stop at a section header and not only at
      // the end of the file.
      content += sections ? "" : "[last]\ny=2\n";
      // The first lambda is wrapped in std::function explicitly because the two lambdas have
      // different types, and the conditional needs a type both can convert to.
      auto read =
          sections
              ? std::function<s32(astring*, u32*, FILE*)>([](astring* dest, u32* size, FILE* in) {
                  return GetAllSections(dest, size, in);
                })
              : [](astring* dest, u32* size, FILE* in) { return GetAllKeys("s", dest, size, in); };
      inputs.push_back(
          {std::to_string(count) + " names", StreamCall((*files)->Write(content), read)});
    }
    return inputs;
  };
  return row;
}

// The file-level readers take the file lock; a capacity of 0 is refused, so the query is a
// capacity of 1, which an empty value or a one-byte block fits.
Row FileValueRow(const char* name, bool blocks, bool ucs2) {
  // When ucs2 is set it alone chooses the text and the reader, and blocks then only lowers the
  // longest length from 8192 to 1024. The row's three uses differ in nothing else but the extra
  // short case for two-byte units.
  Row row;
  row.name = name;
  row.queryWithBuffer = true;
  row.queryCapacity = 1;
  row.queryStatuses = {kOk, kTooSmall};
  row.minCapacity = 1;
  if (ucs2) row.shortBy = {1, 2};
  row.shortAnswer = kTooSmallWithNeed;
  auto rounds = std::make_shared<RegistryRounds>();
  row.environment = [rounds] { return rounds->Attach(); };
  row.inputs = [rounds, blocks, ucs2](Rng& rng) {
    std::vector<Input> inputs;
    const std::string path = rounds->root() + "/values.ini";
    std::string content = "[v]\n";
    int index = 0;
    for (u32 length : TextLengths(rng, 150, blocks ? 1024 : 8192)) {
      std::string text;
      if (ucs2) {
        // TextLengths always returns at least its five fixed lengths, whatever the count, and cuts
        // them to the longest. The last is 256, so back() has 256 characters or the length if that
        // is smaller: a length of 40 gives 40 and one of 1000 gives 256.
        std::u16string units = Utf16Of(CodePointTexts(rng, 1, length, 0x10FFFF, true).back());
        std::vector<unsigned char> bytes((units.size() + 1) * 2);
        std::memcpy(bytes.data(), units.c_str(), bytes.size());
        // The value is stored as a list of the units' bytes, including the terminator, so even an
        // empty text gives the two bytes "0x00,0x00" and HexListText never sees an empty block.
        text = HexListText(bytes);
      } else if (blocks) {
        text = HexListText(RandomBlock(rng, length == 0 ? 1 : length));
      } else {
        for (u32 i = 0; i < length; ++i) text += ValueByte(rng);
      }
      const std::string key = "k" + std::to_string(index++);
      content += key + "=" + text + "\n";
      inputs.push_back(
          {key + " " + Describe(text), [path, key, blocks, ucs2](void* dest, u32 capacity) {
             return Sized(capacity, [&](u32* size) {
               if (ucs2) {
                 return ReadINIFileValue_ustring("v", key.c_str(), dest, size, nullptr, 0,
                                                 path.c_str(), TRUE);
               }
               if (blocks) {
                 return ReadINIFileValue_binary("v", key.c_str(), dest, size, nullptr, 0,
                                                path.c_str(), TRUE);
               }
               return ReadINIFileValue_astring("v", key.c_str(), dest, size, nullptr, 0,
                                               path.c_str(), TRUE);
             });
           }});
    }
    // All values share one file, written once here after the loop. This is early enough because
    // CheckRow makes all inputs before it calls the first.
    pyxcfl_test::WriteFile(path, content);
    return inputs;
  };
  return row;
}

// The file-level reader gives the key list of a section (no key) and the section list (no
// section) under the file lock; like the stream readers, it refuses a capacity below 2.
Row FileListRow() {
  Row row;
  row.name = "ReadINIFileValue_astring, key and section lists (capacity 2)";
  row.queryWithBuffer = true;
  row.queryCapacity = 2;
  row.queryStatuses = {kOk, kTooSmall};
  row.minCapacity = 2;
  row.shortAnswer = kTooSmallWithNeed;
  auto rounds = std::make_shared<RegistryRounds>();
  row.environment = [rounds] { return rounds->Attach(); };
  row.inputs = [rounds](Rng& rng) {
    std::vector<Input> inputs;
    int index = 0;
    for (u32 count : TextLengths(rng, 60, 300)) {
      if (count == 0) count = 1;
      std::string content;
      for (u32 i = 0; i < count; ++i) {
        content += "[" + RandomName(rng, Uniform(rng, 0, 60)) + "]\n";
        // Only the first section gets keys, as many as there are sections, so one count sets the
        // length of both lists.
        if (i == 0) {
          for (u32 k = 0; k < count; ++k) content += RandomName(rng, Uniform(rng, 1, 60)) + "=1\n";
        }
      }
      const std::string path = rounds->root() + "/lists" + std::to_string(index++) + ".ini";
      pyxcfl_test::WriteFile(path, content);
      // The content starts with "[", so the name runs from position 1 up to the first "]". For
      // "[abc]" the bracket is at 4 and the length is 3. An empty name gives an empty string,
      // which is still a non-null section and so asks for keys.
      const std::string first = content.substr(1, content.find(']') - 1);
      for (bool sections : {false, true}) {
        inputs.push_back({std::to_string(count) + (sections ? " sections" : " keys"),
                          [path, first, sections](void* dest, u32 capacity) {
                            return Sized(capacity, [&](u32* size) {
                              return ReadINIFileValue_astring(sections ? nullptr : first.c_str(),
                                                              nullptr, dest, size, nullptr, 0,
                                                              path.c_str(), TRUE);
                            });
                          }});
      }
    }
    return inputs;
  };
  return row;
}

// The temporary name asks for 20 bytes whatever its length.
Row TmpFileRow() {
  Row row;
  row.name = "GetTmpFile (capacity 0; 20 whatever the name)";
  row.deterministic = false;  // every call makes a new name
  row.queryWithBuffer = true;
  row.queryStatuses = {kTooSmall};
  row.success = SuccessSize::kAtMost;
  row.shortAnswer = kTooSmallWithNeed;
  auto files = std::make_shared<std::unique_ptr<IniFiles>>();
  row.environment = [files] {
    *files = std::make_unique<IniFiles>();
    return std::shared_ptr<void>(files.get(), [](std::unique_ptr<IniFiles>* f) { f->reset(); });
  };
  row.inputs = [files](Rng&) {
    std::vector<Input> inputs;
    // The directory belongs to the environment, so it is looked up here, after CheckRow has
    // created it, and its path is copied into the calls.
    const std::string dir = (*files)->dir.path();
    for (int i = 0; i < 20; ++i) {
      inputs.push_back({"name " + std::to_string(i), [dir](void* dest, u32 capacity) {
                          return Sized(capacity, [&](u32* size) {
                            return GetTmpFile(dir.c_str(), static_cast<astring*>(dest), size);
                          });
                        }});
    }
    return inputs;
  };
  return row;
}

// ---- PCI device names and the host name
// ----------------------------------------------------------

// The sizes count without the terminator, and a name that does not fit is not copied: the row
// adds the terminator to what the call reports. The other name's buffer is large.
Row PciNameRow(bool device) {
  Row row;
  row.name = device ? "SuptMISCReadPCIDevFile, device name (lengths; capacity 0)"
                    : "SuptMISCReadPCIDevFile, vendor name (lengths; capacity 0)";
  row.queryWithBuffer = true;
  row.queryStatuses = {kTooSmall};
  row.shortAnswer = kTooSmallWithNeed;
  auto files = std::make_shared<std::unique_ptr<IniFiles>>();
  row.environment = [files] {
    *files = std::make_unique<IniFiles>();
    return std::shared_ptr<void>(files.get(), [](std::unique_ptr<IniFiles>* f) { f->reset(); });
  };
  row.inputs = [files, device](Rng& rng) {
    std::vector<Input> inputs;
    std::string content = "; device names\n";
    // A semicolon is replaced because the file uses it to begin its comment line. An empty name,
    // or one with a leading space, gets an "n" in front, so a name is never empty and never starts
    // with a blank next to the separating tab.
    auto nameOf = [&rng](u32 length) {
      std::string name;
      for (u32 i = 0; i < length; ++i) {
        char c = static_cast<char>(Uniform(rng, 0x20, 0x7E));
        name += c == ';' ? ':' : c;
      }
      return name.empty() || name[0] == ' ' ? "n" + name : name;
    };
    std::vector<std::pair<u16, u16>> ids;
    for (u32 vendor = 0; vendor < 150; ++vendor) {
      // Vendor ids run from 0x1000 to 0x1095, so they are distinct and in rising order. Each has
      // one device, whose id is never 0xFFFF.
      const u16 vendorID = static_cast<u16>(0x1000 + vendor);
      const u16 deviceID = static_cast<u16>(Uniform(rng, 0, 0xFFFE));
      char line[16];
      std::snprintf(line, sizeof line, "%04X", vendorID);
      content += std::string("V\t") + line + "\t" + nameOf(Uniform(rng, 0, 300)) + "\n";
      std::snprintf(line, sizeof line, "%04X", deviceID);
      content += std::string("D\t") + line + "\t" + nameOf(Uniform(rng, 0, 300)) + "\n";
      ids.push_back({vendorID, deviceID});
    }
    const std::string path = (*files)->Write(content);
    for (const auto& id : ids) {
      inputs.push_back(
          {Hex(id.first) + "/" + Hex(id.second), [=](void* dest, u32 capacity) {
             std::vector<char> other(8192);
             // The name that is not being tested always gets 8192 bytes, far above the longest of
             // 301 characters. A BUFFER_TOO_SMALL can then only come from the row's own name.
             u32 otherSize = static_cast<u32>(other.size());
             u32 size = capacity;
             auto name = static_cast<astring*>(dest);
             const s32 status =
                 device ? SuptMISCReadPCIDevFile(id.first, id.second, 0xFFFF, 0, path.c_str(),
                                                 other.data(), &otherSize, name, &size)
                        : SuptMISCReadPCIDevFile(id.first, id.second, 0xFFFF, 0, path.c_str(), name,
                                                 &size, other.data(), &otherSize);
             // For a name of 10 characters the query leaves 10 and the row reports 11. The exact
             // call gets 11, and the short one gets 10 and must again leave 10, which becomes 11
             // and matches the need that kTooSmallWithNeed expects.
             return Answer{status, size + 1};
           }});
    }
    return inputs;
  };
  return row;
}

// The host's own name: a null name asks for the size, a short buffer cuts, as the Part gives
// (a capacity of 0 is refused). Other names are tried in UTS namespaces of their own in the
// system tests.
Row HostNameRow() {
  Row row;
  row.name = "GetIPHostName (this host's name; cuts to the capacity)";
  row.queryStatuses = {kOk};
  row.minCapacity = 1;
  row.shortAnswer = kCut;
  row.environment = AttachedIpFamily;
  row.inputs = [](Rng&) {
    // The name is whatever the machine has, so there is one input and nothing random. The query
    // and the later calls rely on the name staying the same during the test.
    return std::vector<Input>{{"this host", [](void* dest, u32 capacity) {
                                 return Sized(capacity, [&](u32* size) {
                                   return GetIPHostName(static_cast<astring*>(dest), size);
                                 });
                               }}};
  };
  return row;
}

// Unlike the UTF-8 form above, a short buffer is refused here and not cut. The sizes are in bytes,
// so one byte and one whole unit less are both tried.
Row Ucs2HostNameRow() {
  Row row;
  row.name = "UCS2GetIPHostName (this host's name)";
  row.queryStatuses = {kOk};
  row.shortBy = {1, 2};
  row.shortAnswer = kTooSmallSizeLeft;
  row.environment = AttachedIpFamily;
  row.inputs = [](Rng&) {
    return std::vector<Input>{{"this host", [](void* dest, u32 capacity) {
                                 return Sized(capacity, [&](u32* size) {
                                   return UCS2GetIPHostName(static_cast<ustring*>(dest), size);
                                 });
                               }}};
  };
  return row;
}

// ---- The table ---------------------------------------------------------------------------------

std::vector<Row> TextRows() {
  // A row's position becomes part of its test name, so inserting or reordering rows renames the
  // tests after it. Building the list runs no environment and makes no inputs, since a row only
  // stores functions for them.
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
          FormatterRow(),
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

// Keeps letters and digits up to the first comma or parenthesis, since a test name may hold little
// else. Rows of one function shorten to the same word, so the index keeps them apart: the first
// two typed-value write rows become XLTTypeValueToUTF8_16 and XLTTypeValueToUTF8_17.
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

// These rows depend on files, a registry or the host, and most set up a private directory through
// their environment. The index in the test name starts again at 0 for this list.
std::vector<Row> ConfigRows() {
  return {CachedPathRow(),
          RegistryPathRow(),
          RegistryValueRow(),
          ExpandRow(),
          LogPathRow(),
          BackupPathRow(),
          GetValueRow(),
          NameListRow(false),
          NameListRow(true),
          FileValueRow("ReadINIFileValue_astring (capacity 1)", false, false),
          FileValueRow("ReadINIFileValue_binary (capacity 1)", true, false),
          FileValueRow("ReadINIFileValue_ustring (capacity 1)", true, true),
          FileListRow(),
          TmpFileRow(),
          PciNameRow(false),
          PciNameRow(true),
          HostNameRow(),
          Ucs2HostNameRow()};
}

class SizeQuery : public ::testing::TestWithParam<Row> {};

TEST_P(SizeQuery, QueriedSizeIsEnoughAndOneLessIsShort) {
  const std::size_t checked = CheckRow(GetParam());
  // CheckRow stops at the first input that fails, so in a failing run this number tells how far
  // the row got. In a passing run it is the number of inputs the row made.
  RecordProperty("inputs", static_cast<int>(checked));
}

// The XML builder renders typed values through the translation's size query: each value it
// appends is exactly the text a buffer of the queried size receives.
TEST(SizeQueryUsers, XmlBuilderAppendsWhatTheQueriedBufferReceives) {
  IpFamily attached;
  Rng rng(SeedOf("XGBufCatNodeValue"));
  std::vector<TypedValue> values = MinimumSizedValues(rng);
  for (const TypedValue& value : TextSizedValues(rng)) {
    const u32 code = value.typeWord & 0xFF;
    // Of the text-sized codes only these two are kept, so IPV4ADDR and HEXBLOCK values do not
    // reach the builder.
    if (code == XLT_TYPE_BINARY || code == XLT_TYPE_ASTRING) values.push_back(value);
  }
  for (const TypedValue& value : Ucs2Values(rng)) values.push_back(value);
  for (const TypedValue& value : values) {
    SCOPED_TRACE(value.label);
    std::vector<u64> aligned(value.bytes.size() / 8 + 1);
    if (!value.bytes.empty()) std::memcpy(aligned.data(), value.bytes.data(), value.bytes.size());
    const u32 valueSize = static_cast<u32>(value.bytes.size());
    u32 size = 0;
    // The same variable is used twice: the query turns its 0 into the need, and the write below
    // then takes that as its capacity. ASSERT ends the test on a wrong answer, because a size that
    // was never set could not be used for the buffer.
    ASSERT_EQ(XLTTypeValueToUTF8(aligned.data(), valueSize, nullptr, &size, value.typeWord),
              kTooSmall);
    std::vector<char> text(size);
    ASSERT_EQ(XLTTypeValueToUTF8(aligned.data(), valueSize, text.data(), &size, value.typeWord),
              kOk);

    XGBuf doc = XGBufAlloc(64, FALSE);
    ASSERT_NE(doc, nullptr);
    // The flag keeps its place in the second byte, while the type code is passed on its own as a
    // u8. Together they carry the same information as the type word used for the direct call.
    const XGValueFormat format{static_cast<u16>(value.typeWord & 0xFF00), 0};
    EXPECT_EQ(XGBufCatNodeValue(doc, aligned.data(), valueSize,
                                static_cast<u8>(value.typeWord & 0xFF), &format),
              kOk);
    // Passing TRUE releases the buffer but returns its text, which must then be freed separately
    // with XGBufFreeContent.
    astring* content = XGBufFree(doc, TRUE);
    ASSERT_NE(content, nullptr);
    // Both sides are compared up to their terminators. For the fixed-size codes the queried buffer
    // may be longer than its text, so comparing the whole buffer would include bytes that were
    // never part of it.
    EXPECT_EQ(std::string(content), std::string(text.data()));
    XGBufFreeContent(content);
  }
}

// Both lists run through the one test body above. The prefixes Text and Config keep the names
// distinct where an index occurs in both.
INSTANTIATE_TEST_SUITE_P(Text, SizeQuery, ::testing::ValuesIn(TextRows()), TestName);
INSTANTIATE_TEST_SUITE_P(Config, SizeQuery, ::testing::ValuesIn(ConfigRows()), TestName);

}  // namespace
