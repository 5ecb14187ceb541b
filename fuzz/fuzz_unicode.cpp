// The UTF-8 and UTF-16 decoders and converters, the locale converters and the byte and 16-bit
// string primitives, on arbitrary bytes. Checked: sizes agree between a size query and a real
// conversion, a destination one byte short is refused, results stay within the capacity given,
// and the round trips that must hold do (valid UTF-16 to UTF-8 and back is the identity; UTF-8
// to UTF-16 and back and again to UTF-16 gives the same units).
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/unicode.h"
#include "pyxcfl/unistr.h"
#include "support.h"

namespace {

using Units = std::vector<u16>;

// Pairs the bytes into units in the machine's byte order, dropping an odd last byte. Zero units
// may occur inside, so the vector can be longer than the text that a reader sees.
Units ToUnits(const std::string& bytes) {
  Units units(bytes.size() / 2 + 1, 0);
  memcpy(units.data(), bytes.data(), bytes.size() / 2 * 2);
  units.back() = 0;
  return units;
}

size_t UnitLen(const u16* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// A heap block of exactly size bytes (at least one), so that a write past it is reported.
struct Exact {
  explicit Exact(u32 n) : size(n), p(static_cast<char*>(malloc(n == 0 ? 1 : n))) {}
  ~Exact() { free(p); }
  // A copy would hold the same pointer, and both destructors would free it.
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  u32 size;
  char* p;
};

// UTF-8 text to units: query, exact, one short. Returns the units, or nothing on failure.
bool Utf8ToUnits(const char* text, Units* out) {
  // With a null destination the call only reports the room needed, in bytes and including the
  // terminator.
  u32 need = 0;
  const s32 query = UTF8StrToUCS2Str(nullptr, &need, text);
  if (query != 0) {
    FUZZ_CHECK(query == 257);
    return false;
  }
  FUZZ_CHECK(need >= 2 && need % 2 == 0);
  Exact exact(need);
  u32 size = need;
  FUZZ_CHECK(UTF8StrToUCS2Str(reinterpret_cast<u16*>(exact.p), &size, text) == 0);
  FUZZ_CHECK(size == need);
  const u16* units = reinterpret_cast<const u16*>(exact.p);
  FUZZ_CHECK(units[need / 2 - 1] == 0);
  // One byte short, not one unit, so that writing the whole terminator would already pass the end
  // of the block. The refusal (16) also has to leave the size as it was passed in.
  Exact shortBuf(need - 1);
  size = need - 1;
  FUZZ_CHECK(UTF8StrToUCS2Str(reinterpret_cast<u16*>(shortBuf.p), &size, text) == 16);
  FUZZ_CHECK(size == need - 1);
  // The terminator is kept: "A" needs 4 bytes and gives two units, 0x41 and 0.
  out->assign(units, units + need / 2);
  return true;
}

// Units to UTF-8 text, the same way.
bool UnitsToUtf8(const u16* units, std::string* out) {
  u32 need = 0;
  const s32 query = UCS2StrToUTF8Str(nullptr, &need, units);
  if (query != 0) {
    FUZZ_CHECK(query == 257);
    return false;
  }
  FUZZ_CHECK(need >= 1);
  Exact exact(need);
  u32 size = need;
  FUZZ_CHECK(UCS2StrToUTF8Str(exact.p, &size, units) == 0);
  // The strlen test also shows that no zero byte stands inside the converted text.
  FUZZ_CHECK(size == need && exact.p[need - 1] == '\0' && strlen(exact.p) == need - 1);
  Exact shortBuf(need - 1);
  size = need - 1;
  FUZZ_CHECK(UCS2StrToUTF8Str(shortBuf.p, &size, units) == 16 && size == need - 1);
  // Unlike in Utf8ToUnits, the terminator is left out, since std::string keeps its own.
  out->assign(exact.p, need - 1);
  return true;
}

void Characters(const std::string& text, const Units& units, u32 code) {
  // Decoding walks the text without passing its terminator.
  for (size_t at = 0; at < text.size();) {
    u32 ch = 0xDEADBEEF, used = 0;
    // The walk ends at the first sequence refused. For accepted ones, used of at least 1 keeps the
    // loop moving.
    if (UTF8CharsToUCS4Char(&ch, text.c_str() + at, &used) != 0) break;
    FUZZ_CHECK(used >= 1 && used <= 6 && at + used <= text.size());
    at += used;
  }
  // The bound leaves out the closing zero, so units[at + 1] exists at every step. The walk moves
  // by single units, so the second half of a pair is also tried as a start.
  for (size_t at = 0; at + 1 < units.size(); ++at) {
    u32 ch = 0;
    const s32 status = UTF16CharsToUCS4Char(&ch, units.data() + at);
    FUZZ_CHECK(status == 0 || status == 257);
    if (status == 0 && ch <= 0x10FFFF) {
      u16 back[2] = {0, 0};
      u32 count = 2;
      FUZZ_CHECK(UCS4CharToUTF16Chars(back, &count, ch) == 0);
      // Encoding has to give back the units decoded: D83D DE00 reads as 0x1F600 and must return as
      // both units, while a single unit is compared alone.
      FUZZ_CHECK(back[0] == units[at] && (count == 1 || back[1] == units[at + 1]));
    }
  }
  // One code point through both encoders and back.
  u32 need = 0;
  const s32 query = UCS4CharToUTF8Chars(nullptr, &need, code);
  if (query == 0) {
    FUZZ_CHECK(need >= 1 && need <= 6);
    char bytes[8] = {};
    u32 room = need;
    FUZZ_CHECK(UCS4CharToUTF8Chars(bytes, &room, code) == 0 && room == need);
    u32 shortRoom = need - 1;
    // The refused call gets the buffer that already holds the encoded bytes. The decoding below
    // reads them again, so it also shows that the refusal did not change them.
    FUZZ_CHECK(UCS4CharToUTF8Chars(bytes, &shortRoom, code) == 16);
    u32 ch = 0, used = 0;
    memset(bytes + need, 0, sizeof bytes - need);
    // Code 0 is left out because its encoding is the same zero byte that ends a text.
    if (code != 0) {
      FUZZ_CHECK(UTF8CharsToUCS4Char(&ch, bytes, &used) == 0 && ch == code && used == need);
    }
  } else {
    FUZZ_CHECK(query == 257 && code > 0x7FFFFFFF);
  }
  u16 pair[3] = {0, 0, 0};
  u32 count = 2;
  if (UCS4CharToUTF16Chars(pair, &count, code) == 0) {
    FUZZ_CHECK(count == 1 || count == 2);
    u32 ch = 0;
    // A surrogate value written as one unit is only half of a pair, so decoding it is not required
    // to succeed. Any other code that was encoded must come back unchanged.
    const bool lone = count == 1 && code >= 0xD800 && code <= 0xDFFF;
    if (!lone) FUZZ_CHECK(UTF16CharsToUCS4Char(&ch, pair) == 0 && ch == code);
  } else {
    FUZZ_CHECK(code > 0x10FFFF);
  }
}

void RoundTrips(const std::string& text, const Units& units) {
  Units wide;
  if (Utf8ToUnits(text.c_str(), &wide)) {
    // The lenient decoder reads an overlong zero (C0 80) as a zero unit, which ends the text
    // for every reader; compare what a reader sees.
    wide.resize(UnitLen(wide.data()) + 1);
    std::string narrow;
    // Units that came from lenient decoding may have no UTF-8 form; the comparison is then
    // skipped.
    if (UnitsToUtf8(wide.data(), &narrow)) {
      Units again;
      FUZZ_CHECK(Utf8ToUnits(narrow.c_str(), &again));
      FUZZ_CHECK(again == wide);
    }
  }
  std::string narrow;
  if (UnitsToUtf8(units.data(), &narrow)) {
    Units back;
    FUZZ_CHECK(Utf8ToUnits(narrow.c_str(), &back));
    // The units may hold a zero before their end, and the conversion stops there: 41 0 42 0 comes
    // back as two units, 41 and 0. Only that part is compared.
    FUZZ_CHECK(back.size() == UnitLen(units.data()) + 1);
    FUZZ_CHECK(memcmp(back.data(), units.data(), back.size() * 2) == 0);
  }
}

void LocaleConverters(const std::string& text, const Units& units, u32 capacity) {
  u32 need = 0;
  if (UnicodeToLocal(nullptr, &need, units.data()) == 0) {
    FUZZ_CHECK(need >= 1);
    Exact exact(need);
    u32 size = need;
    // The room was asked from UnicodeToLocal but is filled by UnicodeToASCII, so a success has to
    // agree with the other function's size.
    if (UnicodeToASCII(exact.p, &size, units.data()) == 0) FUZZ_CHECK(size == need);
  }
  Exact some(capacity);
  u32 size = capacity;
  // The capacity is arbitrary and the status is ignored; what matters here is that nothing is
  // written past the block.
  UnicodeToLocal(some.p, &size, units.data());
  need = 0;
  if (LocalToUnicode(nullptr, &need, text.c_str()) == 0) {
    FUZZ_CHECK(need >= 2 && need % 2 == 0);
    Exact exact(need);
    u32 got = need;
    if (ASCIIToUnicode(reinterpret_cast<u16*>(exact.p), &got, text.c_str()) == 0) {
      FUZZ_CHECK(got == need);
    }
  }
  // Rounded down to whole units, so 7 becomes 6.
  Exact wide(capacity & ~1u);
  size = capacity & ~1u;
  ASCIIToUnicode(reinterpret_cast<u16*>(wide.p), &size, text.c_str());
}

void ByteStrings(const std::string& text, const std::string& other, u32 n) {
  // The trims edit in place, so they work on a copy and the later checks still have the original
  // text.
  std::string copy = text;
  char* left = UTF8ltrim(copy.data());
  FUZZ_CHECK(left >= copy.data() && left <= copy.data() + strlen(text.c_str()));
  UTF8rtrim(left);
  if (*left != '\0') {
    const char last = left[strlen(left) - 1];
    FUZZ_CHECK(last != ' ' && last != '\t' && last != '\r' && last != '\n');
  }
  (void)UTF8Strnicmp(text.c_str(), other.c_str(), n);
  const char* found = UTF8Strstri(text.c_str(), other.c_str());
  if (found != nullptr) {
    // The whole match has to lie before the terminator, not just its first byte.
    FUZZ_CHECK(found >= text.c_str() && found + strlen(other.c_str()) <= text.c_str() + strlen(text.c_str()));
  }
  u32 size = 0;
  char* dup = UTF8Strdupn(text.c_str(), &size);
  FUZZ_CHECK(dup != nullptr && size == strlen(text.c_str()) + 1 && strcmp(dup, text.c_str()) == 0);
  // The two lowest bytes of n serve as the characters: 0x4142 gives 0x42 and 0x41. Either can be
  // zero, so no content is checked from here on.
  UTF8StrReplaceChar(dup, static_cast<u8>(n), static_cast<u8>(n >> 8));
  strrev(dup);
  strupr(dup);
  strlwr(dup);
  free(dup);
}

void WideStrings(const Units& a, const Units& b, u32 n) {
  const u16* s = a.data();
  const u16* t = b.data();
  const u32 len = Uni_strlen(s);
  FUZZ_CHECK(len == UnitLen(s) && UCS2Strlen(s) == len);
  // As an s32 the count can be negative; a text compared with itself has to be equal even then.
  FUZZ_CHECK((Uni_strcmp(s, s) == 0) && (Uni_strncasecmp(s, s, static_cast<s32>(n)) == 0));
  const s32 ab = Uni_strcmp(s, t), ba = Uni_strcmp(t, s);
  // Swapping the arguments has to flip the sign; the sizes of the two results are not compared.
  FUZZ_CHECK((ab == 0) == (ba == 0) && (ab < 0) == (ba > 0));
  (void)Uni_memcmp(s, t, n % (std::min(a.size(), b.size()) + 1));
  const u16* hit = Uni_strstr(s, t);
  if (hit != nullptr) FUZZ_CHECK(hit >= s && hit + Uni_strlen(t) <= s + len);
  FUZZ_CHECK(Uni_strspn(s, t) <= len && Uni_strcspn(s, t) <= len);
  const u16* brk = Uni_strpbrk(s, t);
  // A hit on the terminator is not allowed here, whereas Uni_strchr below may return s + len, when
  // the unit sought is 0.
  if (brk != nullptr) FUZZ_CHECK(brk >= s && brk < s + len);
  const u16* chr = Uni_strchr(s, static_cast<u16>(n));
  if (chr != nullptr) FUZZ_CHECK(chr >= s && chr <= s + len && *chr == static_cast<u16>(n));

  Units copy = a;
  Uni_strrev(copy.data());
  Uni_strrev(copy.data());
  // The whole vectors are compared, so units after the first zero must also be untouched.
  FUZZ_CHECK(copy == a);
  // Splitting may change the copy, so it comes after the comparison. The first call passes the
  // text, later ones null to go on in it.
  for (u16* token = Uni_strtok(copy.data(), t); token != nullptr; token = Uni_strtok(nullptr, t)) {
    FUZZ_CHECK(token >= copy.data() && token < copy.data() + copy.size());
  }
  // Both sizes count a terminator, so the joined text leaves the last unit unwritten and zero. It
  // still ends the text for Uni_strset if Uni_strncpy copies b.size() units without a terminator.
  Units joined(a.size() + b.size(), 0);
  Uni_strcpy(joined.data(), s);
  Uni_strcat(joined.data(), t);
  FUZZ_CHECK(Uni_strlen(joined.data()) == len + Uni_strlen(t));
  Uni_strncpy(joined.data(), t, n % (b.size() + 1));
  Uni_strset(joined.data(), 'x');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A C program starts in the "C" locale; this selects UTF-8 for the C library's multibyte
  // conversions before the first input.
  setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const u32 code = in.ConsumeIntegral<u32>();
  const u32 n = in.ConsumeIntegral<u32>();
  const u32 capacity = in.ConsumeIntegralInRange<u32>(0, 64);
  const std::string other = in.ConsumeRandomLengthString(64);
  const std::string rest = in.ConsumeRemainingBytesAsString();
  const std::string text(rest.c_str());  // up to the first zero byte, as a caller's text
  // Made from all the bytes, not from the cut text, so zero units can stand in the middle.
  const Units units = ToUnits(rest);
  const Units otherUnits = ToUnits(other);

  Characters(text, units, code);
  RoundTrips(text, units);
  LocaleConverters(text, units, capacity);
  ByteStrings(text, std::string(other.c_str()), n);
  WideStrings(units, otherUnits, n);
  return 0;
}
