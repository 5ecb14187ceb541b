// Value -> text -> value gives the value back, for every code and flag that can be both written
// and read, over random values from a fixed seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "pyxcfl/xlt.h"
#include "test_support.h"

namespace {

using xlt_test::Bytes;
using xlt_test::BytesOf;
using xlt_test::Ucs2BytesOf;
using xlt_test::Word;

using Rng = std::mt19937_64;
using Generator = std::function<Bytes(Rng&)>;

constexpr u64 kSeed = 0x5EED0A44u;
constexpr int kValuesPerCase = 300;
constexpr u32 kTextCapacity = 4096;

// Every bit pattern of the type.
template <typename Int>
Generator AnyInteger() {
  return [](Rng& rng) { return BytesOf(static_cast<Int>(rng())); };
}

// The signed codes write octal and hex as the 32-bit pattern, which the signed 32-bit parser
// cannot read back when the sign bit is set; only values from 0 up travel those forms.
template <typename Int>
Generator NonNegativeInteger() {
  return [](Rng& rng) {
    return BytesOf(static_cast<Int>(rng() & static_cast<u64>(std::numeric_limits<Int>::max())));
  };
}

// "%.3f" keeps three decimals: eighths have exactly that many, and integers up to 2^53 none.
Generator ThreeDecimalDouble() {
  return [](Rng& rng) {
    if (rng() % 4 == 0) {
      const s64 integer = static_cast<s64>(rng() % (u64{1} << 54)) - (s64{1} << 53);
      return BytesOf(static_cast<d64>(integer));
    }
    const s64 eighths = static_cast<s64>(rng() % (u64{1} << 41)) - (s64{1} << 40);
    return BytesOf(static_cast<d64>(eighths) / 8.0);
  };
}

Generator KnownLanguage() {
  return [](Rng& rng) {
    static const u32 ids[] = {0x409, 0x809, 0x407, 0x40A, 0x40C,
                              0x411, 0x812, 0x416, 0x804, 0x404};
    return BytesOf(ids[rng() % std::size(ids)]);
  };
}

Generator Block(std::size_t minimum, std::size_t maximum) {
  return [=](Rng& rng) {
    Bytes block(minimum + rng() % (maximum - minimum + 1));
    for (u8& b : block) b = static_cast<u8>(rng());
    return block;
  };
}

Generator Text() {
  return [](Rng& rng) {
    Bytes text(rng() % 41);
    for (u8& b : text) b = static_cast<u8>(1 + rng() % 255);
    text.push_back(0);
    return text;
  };
}

// UCS-2 units without lone surrogates: BMP characters and surrogate pairs.
Generator Ucs2Text() {
  return [](Rng& rng) {
    std::vector<u16> units;
    const std::size_t characters = rng() % 21;
    for (std::size_t i = 0; i < characters; ++i) {
      if (rng() % 5 == 0) {
        units.push_back(static_cast<u16>(0xD800 + rng() % 0x400));
        units.push_back(static_cast<u16>(0xDC00 + rng() % 0x400));
      } else {
        u16 unit;
        do {
          unit = static_cast<u16>(1 + rng() % 0xFFFF);
        } while (unit >= 0xD800 && unit <= 0xDFFF);
        units.push_back(unit);
      }
    }
    units.push_back(0);
    return Ucs2BytesOf(units);
  };
}

struct Trip {
  const char* what;
  u32 typeWord;
  Generator make;
};

void RunTrips(const std::vector<Trip>& trips) {
  Rng rng(kSeed);
  for (const Trip& trip : trips) {
    for (int n = 0; n < kValuesPerCase; ++n) {
      const Bytes value = trip.make(rng);
      // Aligned for the 16-bit units of a ustring.
      std::vector<u64> valueStore(value.size() / 8 + 1);
      if (!value.empty()) std::memcpy(valueStore.data(), value.data(), value.size());
      std::vector<char> text(kTextCapacity);
      u32 textSize = kTextCapacity;
      ASSERT_EQ(XLTTypeValueToUTF8(valueStore.data(), static_cast<u32>(value.size()),
                                   text.data(), &textSize, trip.typeWord),
                SUPT_STATUS_SUCCESS)
          << trip.what << " value " << n;
      ASSERT_EQ(textSize, std::strlen(text.data()) + 1) << trip.what;

      const std::string written(text.data());
      std::vector<u64> readStore(value.size() / 8 + 1);
      u32 valueSize = static_cast<u32>(value.size());
      ASSERT_EQ(XLTUTF8ToTypeValue(text.data(), readStore.data(), &valueSize, trip.typeWord),
                SUPT_STATUS_SUCCESS)
          << trip.what << " text \"" << written << "\"";
      ASSERT_EQ(valueSize, value.size()) << trip.what << " text \"" << written << "\"";
      const u8* read = reinterpret_cast<const u8*>(readStore.data());
      ASSERT_EQ(Bytes(read, read + value.size()), value)
          << trip.what << " text \"" << written << "\"";
    }
  }
}

constexpr u32 kBin = XLT_FORMAT_BINARY;
constexpr u32 kOct = XLT_FORMAT_OCTAL;
constexpr u32 kDec = XLT_FORMAT_DECIMAL;
constexpr u32 kHex = XLT_FORMAT_HEX;
constexpr u32 kDefault = XLT_FORMAT_DEFAULT;

TEST(XltRoundTrip, Booln) {
  RunTrips({{"booln", Word(XLT_TYPE_BOOLN),
             [](Rng& rng) { return BytesOf<booln>(static_cast<booln>(rng() % 2)); }}});
}

TEST(XltRoundTrip, SmallIntegersInEveryReadableForm) {
  std::vector<Trip> trips;
  for (u32 flag : {kDefault, kDec}) {
    trips.push_back({"S8", Word(XLT_TYPE_S8, flag), AnyInteger<int8_t>()});
    trips.push_back({"S16", Word(XLT_TYPE_S16, flag), AnyInteger<int16_t>()});
    trips.push_back({"S32", Word(XLT_TYPE_S32, flag), AnyInteger<s32>()});
  }
  for (u32 flag : {kOct, kHex}) {
    trips.push_back({"S8 from 0", Word(XLT_TYPE_S8, flag), NonNegativeInteger<int8_t>()});
    trips.push_back({"S16 from 0", Word(XLT_TYPE_S16, flag), NonNegativeInteger<int16_t>()});
    trips.push_back({"S32 from 0", Word(XLT_TYPE_S32, flag), NonNegativeInteger<s32>()});
  }
  for (u32 flag : {kDefault, kDec, kOct, kHex}) {
    trips.push_back({"U8", Word(XLT_TYPE_U8, flag), AnyInteger<u8>()});
    trips.push_back({"U16", Word(XLT_TYPE_U16, flag), AnyInteger<u16>()});
    trips.push_back({"U32", Word(XLT_TYPE_U32, flag), AnyInteger<u32>()});
  }
  RunTrips(trips);
}

// Written in decimal whatever the flag, so only the decimal reads bring them back.
TEST(XltRoundTrip, SixtyFourBitIntegers) {
  RunTrips({
      {"S64", Word(XLT_TYPE_S64), AnyInteger<s64>()},
      {"S64 decimal", Word(XLT_TYPE_S64, kDec), AnyInteger<s64>()},
      {"U64", Word(XLT_TYPE_U64), AnyInteger<u64>()},
      {"U64 decimal", Word(XLT_TYPE_U64, kDec), AnyInteger<u64>()},
  });
}

// Every flag reads a "%.3f" text as decimal.
TEST(XltRoundTrip, Doubles) {
  std::vector<Trip> trips;
  for (u32 flag : {kDefault, kBin, kOct, kDec, kHex}) {
    trips.push_back({"D64", Word(XLT_TYPE_D64, flag), ThreeDecimalDouble()});
  }
  RunTrips(trips);
}

TEST(XltRoundTrip, LanguageIds) {
  RunTrips({{"LANGID", Word(XLT_TYPE_LANGID), KnownLanguage()}});
}

TEST(XltRoundTrip, BlocksAndStrings) {
  RunTrips({
      {"BINARY plain hex", Word(XLT_TYPE_BINARY), Block(1, 64)},
      {"BINARY hex list", Word(XLT_TYPE_BINARY, kHex), Block(1, 64)},
      {"ASTRING", Word(XLT_TYPE_ASTRING), Text()},
      {"USTRING", Word(XLT_TYPE_USTRING), Ucs2Text()},
      // Only the first 63 bytes are written, so only blocks up to that size come back.
      {"HEXBLOCK", Word(XLT_TYPE_HEXBLOCK), Block(0, 63)},
      {"HEXBLOCK any flag", Word(XLT_TYPE_HEXBLOCK, kOct), Block(0, 63)},
  });
}

TEST(XltRoundTrip, Ipv4Addresses) {
  xlt_test::IPAttachState attached(true);
  RunTrips({{"IPV4ADDR", Word(XLT_TYPE_IPV4ADDR), AnyInteger<u32>()}});
}

}  // namespace
