// The typed-value reader and writer on arbitrary text and values. Checked: the reader never
// stores past the capacity it is given and reports the code's size; a value it read is written
// back and read again to the same value for every code whose text form is exact; the writer
// stays within its capacity and reports the size it wrote or needs.
#include <cstdlib>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/ipaddr.h"
#include "pyxcfl/xlt.h"
#include "support.h"

namespace {

const u32 kFlags[] = {XLT_FORMAT_DEFAULT, XLT_FORMAT_BINARY, XLT_FORMAT_OCTAL, XLT_FORMAT_DECIMAL,
                      XLT_FORMAT_HEX};

u32 PickTypeWord(FuzzedDataProvider& in) {
  const u32 code = in.ConsumeIntegralInRange<u32>(0, 18);
  const u32 flag = in.ConsumeBool() ? kFlags[in.ConsumeIntegralInRange<size_t>(0, 4)]
                                    : (in.ConsumeIntegral<u32>() & 0xFFFF0000u) | 0x500u;
  return code | flag;
}

// Codes whose written text reads back as exactly the value written.
bool ExactText(u32 code, u32 flag) {
  switch (code) {
    case XLT_TYPE_BOOLN: case XLT_TYPE_LANGID: case XLT_TYPE_ASTRING: case XLT_TYPE_IPV4ADDR:
      return true;
    case XLT_TYPE_S8: case XLT_TYPE_S16: case XLT_TYPE_S32:
    case XLT_TYPE_U8: case XLT_TYPE_U16: case XLT_TYPE_U32:
    case XLT_TYPE_S64: case XLT_TYPE_U64:
      return flag == XLT_FORMAT_DEFAULT || flag == XLT_FORMAT_DECIMAL;
    case XLT_TYPE_BINARY:
      return flag == XLT_FORMAT_DEFAULT || flag == XLT_FORMAT_HEX;
    default:
      return false;
  }
}

// Writes the value into an exact-size buffer; the text, or false when the writer refused.
bool Write(const void* value, u32 valueSize, u32 typeWord, std::string* text) {
  u32 need = 0;
  s32 status = XLTTypeValueToUTF8(value, valueSize, nullptr, &need, typeWord);
  if (status != 16) return false;
  FUZZ_CHECK(need >= 1);
  char* buf = static_cast<char*>(malloc(need));
  u32 size = need;
  status = XLTTypeValueToUTF8(value, valueSize, buf, &size, typeWord);
  if (status == 0) {
    FUZZ_CHECK(size >= 1 && size <= need && strlen(buf) == size - 1);
    text->assign(buf, size - 1);
  }
  free(buf);
  return status == 0;
}

void ReadAndWriteBack(const std::string& original, u32 typeWord, u32 capacity) {
  std::string text = original;
  void* value = capacity == 0 ? nullptr : malloc(capacity);
  if (value != nullptr) memset(value, 0xA5, capacity);
  u32 size = capacity;
  const s32 status = XLTUTF8ToTypeValue(text.data(), value, &size, typeWord);
  const u32 code = typeWord & 0xFF, flag = typeWord & 0xFF00;
  if (code > 16) FUZZ_CHECK(status == 2 && size == 0);
  if (status == 0) {
    FUZZ_CHECK((value != nullptr || size == 0) && size <= capacity);
    if (code != XLT_TYPE_BINARY || flag != XLT_FORMAT_HEX) FUZZ_CHECK(text == original);
  }
  if (status == 0 && ExactText(code, flag) && !(code == XLT_TYPE_BINARY && size == 0)) {
    std::string written;
    if (Write(value, size, typeWord, &written)) {
      void* again = malloc(size == 0 ? 1 : size);
      u32 againSize = size;
      FUZZ_CHECK(XLTUTF8ToTypeValue(written.data(), again, &againSize, typeWord) == 0);
      FUZZ_CHECK(againSize == size && memcmp(again, value, size) == 0);
      free(again);
    }
  }
  free(value);
}

void WriteArbitrary(FuzzedDataProvider& in, u32 typeWord) {
  const u32 code = typeWord & 0xFF;
  std::string bytes = in.ConsumeRandomLengthString(300);
  if (code == XLT_TYPE_ASTRING) bytes.push_back('\0');  // a text of valueSize bytes, terminated
  if (code == XLT_TYPE_USTRING) bytes.append(bytes.size() % 2 + 2, '\0');  // whole units
  if (bytes.size() < 8) bytes.resize(8, '\0');
  u32 valueSize = static_cast<u32>(bytes.size());
  if (code == XLT_TYPE_ASTRING) valueSize = static_cast<u32>(strlen(bytes.c_str()) + 1);
  if (code == XLT_TYPE_BINARY || code == XLT_TYPE_HEXBLOCK) {
    valueSize = in.ConsumeIntegralInRange<u32>(0, static_cast<u32>(bytes.size()));
  }
  const u32 capacity = in.ConsumeIntegralInRange<u32>(0, 2200);
  // The value in a block of its own size, aligned as malloc aligns.
  void* value = malloc(bytes.size());
  memcpy(value, bytes.data(), bytes.size());
  char* text = static_cast<char*>(malloc(capacity == 0 ? 1 : capacity));
  u32 size = capacity;
  const s32 status = XLTTypeValueToUTF8(value, valueSize, text, &size, typeWord);
  if (status == 0) FUZZ_CHECK(size >= 1 && size <= capacity && strlen(text) == size - 1);
  if (status == 16 && code != XLT_TYPE_USTRING) FUZZ_CHECK(size > capacity);
  if (code > 16) FUZZ_CHECK(status == 2);
  free(text);
  free(value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "UTC", 1);
  IPSuptAttach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const u32 typeWord = PickTypeWord(in);
  if (in.ConsumeBool()) {
    WriteArbitrary(in, typeWord);
    return 0;
  }
  const u32 capacity = in.ConsumeIntegralInRange<u32>(0, 2100);
  const std::string rest = in.ConsumeRemainingBytesAsString();
  ReadAndWriteBack(std::string(rest.c_str()), typeWord, capacity);
  return 0;
}
