// Sized strings, the hex and hex-list renderers and their parsers, the hex dump and the UCS-2
// escaping, on arbitrary bytes. Checked: the parsers stay within the block they allocate and
// report a count that fits it; rendering a block and parsing it back gives the block; the
// dump has its fixed line shape; a random sequence of appends keeps a sized string equal to a
// plain model of it with its invariant (terminator at strLen, strLen + 1 <= allocSize).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/sstr.h"
#include "support.h"

namespace {

void ParseHex(const std::string& text) {
  // The text counts only up to its first zero byte, which strlen stops at, plus the terminator;
  // bytes after it are never part of the size given to the parser.
  const u32 textSize = static_cast<u32>(strlen(text.c_str()) + 1);
  u32 size = textSize;
  u8* bytes = UTF8HexToBinary(text.c_str(), &size);
  // Two digits make one byte, so "abcde" with textSize 6 may report at most 4.
  FUZZ_CHECK(bytes != nullptr && size <= textSize / 2 + 1);
  free(bytes);
}

void ParseHexList(const std::string& text, u32 sizeGiven) {
  // The list parser takes a writable pointer, so it gets a copy and the caller's text stays as it
  // was.
  std::string copy = text;
  u32 size = sizeGiven;
  u8* bytes = UTF8HexListToBinary(copy.data(), &size);
  // A list item takes five bytes, the last one counting the terminator. A size that is no multiple
  // of five must be refused with the size left alone, while 15 may give at most 3 bytes.
  if (sizeGiven % 5 != 0) FUZZ_CHECK(bytes == nullptr && size == sizeGiven);
  if (bytes != nullptr) FUZZ_CHECK(size <= sizeGiven / 5);
  free(bytes);
}

void RenderAndParse(const std::string& block) {
  const u32 n = static_cast<u32>(block.size());
  const u8* data = reinterpret_cast<const u8*>(block.data());
  u32 size = n;
  char* hex = BinaryToUTF8Hex(data, &size);
  if (n == 0) {
    FUZZ_CHECK(hex == nullptr);
  } else {
    FUZZ_CHECK(hex != nullptr && size == 2 * n + 1 && strlen(hex) == 2 * n);
    // The size travels through both calls: for 3 bytes the renderer sets it to 7, the parser takes
    // that as its input size and sets it back to 3.
    u8* back = UTF8HexToBinary(hex, &size);
    FUZZ_CHECK(back != nullptr && size == n && memcmp(back, data, n) == 0);
    free(back);
  }
  free(hex);

  size = n;
  char* list = BinaryToUTF8HexList(data, &size);
  if (n == 0) {
    FUZZ_CHECK(list == nullptr);
  } else {
    // Three bytes give a size of 15 and 14 characters, because the terminator stands where a
    // fourth item's separator would.
    FUZZ_CHECK(list != nullptr && size == 5 * n && strlen(list) == 5 * n - 1);
    u8* back = UTF8HexListToBinary(list, &size);
    FUZZ_CHECK(back != nullptr && size == n && memcmp(back, data, n) == 0);
    free(back);
  }
  free(list);

  size = n;
  char* dump = BinaryToUTF8HexDump(data, &size, 0x1234);
  FUZZ_CHECK(dump != nullptr);
  // Rounded up to whole lines of 16 bytes: 17 bytes make 2 lines and a size of 163. An empty block
  // still gives a dump, an empty string of size 1, where the two renderers above return null.
  const u32 lines = (n + 15) / 16;
  FUZZ_CHECK(size == lines * 81 + 1 && strlen(dump) == lines * 81);
  for (u32 i = 0; i < lines; ++i) FUZZ_CHECK(dump[i * 81 + 79] == '\r' && dump[i * 81 + 80] == '\n');
  free(dump);

  SSUCS2Str wide;
  // Two bytes hold just the terminating unit, so any line of the dump forces the string to grow.
  FUZZ_CHECK(SSUCS2StrAlloc(&wide, 2) != nullptr);
  FUZZ_CHECK(BufToSSUCS2Str(&wide, data, n, 0) == 0 && wide.strLen == lines * 81);
  SSUCS2StrFree(&wide);
}

void Escape(const std::string& bytes, u32 capacity) {
  // The extra unit stays zero and ends the text. An odd last byte is dropped: 5 bytes fill two
  // units of three.
  std::vector<u16> units(bytes.size() / 2 + 1, 0);
  memcpy(units.data(), bytes.data(), bytes.size() / 2 * 2);
  u32 need = 0;
  FUZZ_CHECK(UCS2ToEscape(nullptr, &need, units.data()) == 16 && need >= 1);
  // With a null buffer and ample room the call succeeds and still reports the same need, so
  // measuring works both ways.
  u32 asked = 1u << 30;
  FUZZ_CHECK(UCS2ToEscape(nullptr, &asked, units.data()) == 0 && asked == need);
  char* exact = static_cast<char*>(malloc(need));
  u32 size = need;
  FUZZ_CHECK(UCS2ToEscape(exact, &size, units.data()) == 0 && size == need && strlen(exact) == need - 1);
  // The bound leaves out the terminator, the one byte below 0x20 that is allowed.
  for (u32 i = 0; i + 1 < need; ++i) FUZZ_CHECK(exact[i] >= 0x20 && exact[i] <= 0x7F);
  free(exact);
  char* some = static_cast<char*>(malloc(capacity == 0 ? 1 : capacity));
  size = capacity;
  const s32 status = UCS2ToEscape(some, &size, units.data());
  // The needed size is reported whether or not the text fits, so it doesn't depend on capacity.
  FUZZ_CHECK(status == (need > capacity ? 16 : 0) && size == need);
  free(some);
}

// Random appends on both sized strings, each step checked against a plain model.
void Appends(FuzzedDataProvider& in) {
  SSUTF8Str narrow;
  SSUCS2Str wide;
  if (SSUTF8StrAlloc(&narrow, in.ConsumeIntegralInRange<u32>(1, 64)) == nullptr) return;
  // The wide string's allocation is given in bytes, hence two for each unit.
  if (SSUCS2StrAlloc(&wide, in.ConsumeIntegralInRange<u32>(1, 64) * 2) == nullptr) {
    SSUTF8StrFree(&narrow);
    return;
  }
  std::string model;
  size_t wideUnits = 0;
  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    const int op = in.ConsumeIntegralInRange<int>(0, 3);
    std::string piece = in.ConsumeRandomLengthString(200);
    if (op == 0) {
      const u32 count = in.ConsumeIntegralInRange<u32>(0, static_cast<u32>(piece.size()));
      // A count of 0 means up to the terminator, any other count takes that many bytes, zero bytes
      // included: "ab", a zero and "c" add 2 bytes with count 0 and 4 with count 4.
      const u32 taken = count == 0 ? static_cast<u32>(strlen(piece.c_str())) : count;
      FUZZ_CHECK(SSUTF8StrNCatUTF8Str(&narrow, piece.c_str(), count) == narrow.pStr);
      model.append(piece.data(), taken);
    } else if (op == 1) {
      std::vector<u16> units(piece.size() / 2 + 1, 0);
      memcpy(units.data(), piece.data(), piece.size() / 2 * 2);
      const u32 before = narrow.strLen;
      SSUTF8StrNCatUCS2Str(&narrow, units.data(), 0);
      // The model takes over whatever the conversion appended, so this step proves that the
      // earlier bytes survived and the sizes agree, not that the conversion is right. The pointer
      // is read after the append, which may have moved the block.
      model.append(reinterpret_cast<const char*>(narrow.pStr) + before, narrow.strLen - before);
    } else if (op == 2) {
      SSUCS2StrNCatUTF8Str(&wide, piece.c_str(), 0);
    } else {
      SSUCS2StrCatSSUTF8Str(&wide, &narrow);
    }
    FUZZ_CHECK(narrow.strLen == model.size() && narrow.strLen + 1 <= narrow.allocSize);
    FUZZ_CHECK(narrow.pStr[narrow.strLen] == 0 && memcmp(narrow.pStr, model.data(), model.size()) == 0);
    FUZZ_CHECK((wide.strLen + 1) * 2 <= wide.allocSize && wide.pStr[wide.strLen] == 0);
    // The wide string has no model of its text; an append must at least never shorten it.
    FUZZ_CHECK(wide.strLen >= wideUnits);
    wideUnits = wide.strLen;
  }
  SSUTF8StrFree(&narrow);
  SSUCS2StrFree(&wide);
  FUZZ_CHECK(narrow.pStr == nullptr && narrow.allocSize == 0 && narrow.strLen == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int mode = in.ConsumeIntegralInRange<int>(0, 3);
  if (mode == 3) {
    Appends(in);
    return 0;
  }
  const u32 listSize = in.ConsumeIntegralInRange<u32>(0, 4096);
  const u32 capacity = in.ConsumeIntegralInRange<u32>(0, 512);
  const std::string rest = in.ConsumeRemainingBytesAsString();
  ParseHex(rest);
  // Mode 0 passes the true size of the text, modes 1 and 2 an arbitrary one.
  ParseHexList(rest, mode == 0 ? static_cast<u32>(strlen(rest.c_str()) + 1) : listSize);
  RenderAndParse(rest);
  Escape(rest, capacity);
  return 0;
}
