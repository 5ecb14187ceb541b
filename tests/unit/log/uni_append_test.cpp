// The UTF-16 output primitives on streams: what each writes, its refusals, and streams that
// take nothing or have no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "event_log_fixture.h"
#include "pyxcfl/smlog.h"

namespace {

using pyxcfl_test::Content;
using pyxcfl_test::TextLogHeader;
using pyxcfl_test::Utf16;

// Runs one output primitive at a time on a stream of its own and compares the bytes that reach the
// file.
class UniOutput : public pyxcfl_test::EventLogTest {
 protected:
  // What the call writes to a new file, and its status.
  std::string Written(const std::function<s32(FILE*)>& call, s32* status) {
    // "wb" empties the file, so each call starts at the beginning of an empty one. If it cannot be
    // opened, the returned text matches no expected content and *status keeps the caller's value.
    FILE* stream = std::fopen(path_.c_str(), "wb");
    if (stream == nullptr) return "(no stream)";
    *status = call(stream);
    // Closing flushes the stream's buffer; read before that, the file could still lack the bytes.
    std::fclose(stream);
    return Content(path_);
  }

  const std::string path_ = host_.logDir() + "/stream";
};

TEST_F(UniOutput, EachPrimitiveWritesItsUnits) {
  // 0xD834 and 0xDD1E are the surrogate pair of U+1D11E, which has to pass through as two units.
  // The 0 ends the text.
  const ustring text[] = {'a', 0x00E9, 0xD834, 0xDD1E, 0};
  const u8 data[] = {0x30, 0x31};
  const std::time_t epoch = 0;
  // uniTab + 1 in the table points at the terminator after the single tab, which makes an empty
  // text that succeeds without output. In the dump, "30 31" and 45 spaces fill the 50 characters
  // before the text column, as in a full line.
  struct Case {
    const char* name;
    std::function<s32(FILE*)> call;
    std::string bytes;
  } cases[] = {
      {"three tabs", [](FILE* f) { return UniAppendTab(f, 3); }, Utf16("\t\t\t")},
      {"one space", [](FILE* f) { return UniAppendWhiteSpace(f, 1); }, Utf16(" ")},
      {"200 spaces", [](FILE* f) { return UniAppendWhiteSpace(f, 200); },
       Utf16(std::string(200, ' '))},
      {"two line ends", [](FILE* f) { return UniAppendCRLF(f, 2); }, Utf16("\r\n\r\n")},
      {"a text", [&](FILE* f) { return UniAppendUStr(f, text); }, Utf16(u"a\u00E9\U0001D11E")},
      {"an empty text", [](FILE* f) { return UniAppendUStr(f, uniTab + 1); }, ""},
      {"the largest number", [](FILE* f) { return UniAppendUnSigned32Int(f, 4294967295u); },
       Utf16("4294967295")},
      {"zero", [](FILE* f) { return UniAppendUnSigned32Int(f, 0); }, Utf16("0")},
      {"a time", [&](FILE* f) { return UniAppendDateTime(f, &epoch); },
       Utf16(pyxcfl_test::CtimeText(0))},
      {"the host name", [](FILE* f) { return UniAppendHostName(f); }, Utf16(HostName())},
      {"a dump", [&](FILE* f) { return UniAppendBufferDump(f, nullptr, data, 2); },
       Utf16("0x00000000: 30 31" + std::string(45, ' ') + "01" + std::string(15, ' ') + "\r\n")},
      {"no data", [&](FILE* f) { return UniAppendBufferDump(f, nullptr, data, 0); }, ""},
      {"the header", [](FILE* f) { return UniAppendHdr(f); }, TextLogHeader()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays in place if Written could not open its stream and made no call.
    s32 status = -100;
    EXPECT_EQ(Written(c.call, &status), c.bytes);
    EXPECT_EQ(status, SUPT_STATUS_SUCCESS);
  }
}

TEST_F(UniOutput, RefusalsWriteNothing) {
  // One second before the epoch; time 0 itself is accepted in EachPrimitiveWritesItsUnits.
  const std::time_t before1970 = -1;
  struct Case {
    const char* name;
    std::function<s32(FILE*)> call;
    s32 status;
  } cases[] = {
      {"no tabs", [](FILE* f) { return UniAppendTab(f, 0); }, SUPT_STATUS_BAD_PARAMETER},
      {"no spaces", [](FILE* f) { return UniAppendWhiteSpace(f, 0); }, SUPT_STATUS_BAD_PARAMETER},
      {"no line ends", [](FILE* f) { return UniAppendCRLF(f, 0); }, SUPT_STATUS_BAD_PARAMETER},
      {"a null text", [](FILE* f) { return UniAppendUStr(f, nullptr); },
       SUPT_STATUS_INVALID_ARGUMENT},
      {"a null time", [](FILE* f) { return UniAppendDateTime(f, nullptr); }, SUPT_STATUS_FAILURE},
      {"a time before 1970", [&](FILE* f) { return UniAppendDateTime(f, &before1970); },
       SUPT_STATUS_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s32 status = -100;
    EXPECT_EQ(Written(c.call, &status), "");
    EXPECT_EQ(status, c.status);
  }
  // Done after the table, so that its refusals are seen with the network family still attached.
  IPSuptDetach();
  s32 status = -100;
  EXPECT_EQ(Written([](FILE* f) { return UniAppendHostName(f); }, &status), "");
  EXPECT_EQ(status, SUPT_STATUS_FAILURE) << "no host name without the network family";
}

// The other arguments are valid here, so the status can only come from the stream.
TEST_F(UniOutput, NullStreamIsRefusedByEveryPrimitive) {
  const std::time_t now = std::time(nullptr);
  const u8 byte = 0;
  EXPECT_EQ(UniAppendHdr(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UniAppendTab(nullptr, 1), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UniAppendWhiteSpace(nullptr, 1), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UniAppendCRLF(nullptr, 1), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UniAppendUStr(nullptr, uniTab), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UniAppendUnSigned32Int(nullptr, 1), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UniAppendDateTime(nullptr, &now), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UniAppendHostName(nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(UniAppendBufferDump(nullptr, nullptr, &byte, 1), SUPT_STATUS_INVALID_ARGUMENT);
}

// The header goes only into a file of 255 bytes or fewer, counting what the stream still
// buffers, and at the stream's position.
TEST_F(UniOutput, HeaderOnlyIntoAFileWithoutOne) {
  // 255 and 256 are the two sides of the limit: from 256 bytes on the call succeeds but writes
  // nothing.
  for (std::size_t size : {0u, 1u, 255u, 256u, 300u}) {
    SCOPED_TRACE(testing::Message() << size << " bytes before");
    const std::string before(size, 'b');
    s32 status = -100;
    std::string written = Written(
        [&](FILE* f) {
          // Nothing is flushed, so for such small sizes the file on disk may still be empty when
          // UniAppendHdr measures it.
          std::fwrite(before.data(), 1, before.size(), f);  // still in the stream's buffer
          return UniAppendHdr(f);
        },
        &status);
    EXPECT_EQ(status, SUPT_STATUS_SUCCESS);
    EXPECT_EQ(written, size <= 255 ? before + TextLogHeader() : before);
  }
  char memory[512];
  // fmemopen gives a stream without a file descriptor, so there is no file whose size could be
  // asked.
  FILE* noFile = fmemopen(memory, sizeof memory, "wb");
  ASSERT_NE(noFile, nullptr);
  EXPECT_EQ(UniAppendHdr(noFile), SUPT_STATUS_FAILURE) << "a stream without a file";
  std::fclose(noFile);
}

TEST_F(UniOutput, StreamThatTakesNothingIsAWriteFailure) {
  // The file must exist before "rb" can open it, and being empty it is one that UniAppendHdr tries
  // to give a header.
  pyxcfl_test::WriteFile(path_, "");
  FILE* readOnly = std::fopen(path_.c_str(), "rb");
  ASSERT_NE(readOnly, nullptr);
  // Without a buffer a write is tried during the call itself. setvbuf must come before any other
  // operation on the stream.
  std::setvbuf(readOnly, nullptr, _IONBF, 0);
  const std::time_t now = std::time(nullptr);
  const u8 byte = 0;
  EXPECT_EQ(UniAppendTab(readOnly, 1), SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(UniAppendCRLF(readOnly, 1), SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(UniAppendUStr(readOnly, uniTab), SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(UniAppendUnSigned32Int(readOnly, 1), SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(UniAppendDateTime(readOnly, &now), SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(UniAppendHostName(readOnly), SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(UniAppendBufferDump(readOnly, nullptr, &byte, 1), SUPT_STATUS_WRITE_FAILED);
  EXPECT_EQ(UniAppendHdr(readOnly), SUPT_STATUS_WRITE_FAILED);
  std::fclose(readOnly);
}

}  // namespace
