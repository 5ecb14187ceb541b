// The XML event log's append over arbitrary existing files. Checked against the rules of the
// tail search: a file of 37 bytes or fewer starts afresh with the declaration and the root
// tag; otherwise everything before the last closing root tag (at offset 38 or later) stays,
// the entry and the closing tag follow it and end the file; a file without that tag is refused (257) and left as it was. The
// log's lock is free after every call.
#include <cstring>
#include <algorithm>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/xmllog.h"
#include "support.h"

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kBegin = "<EventLog>";
const std::string kEnd = "</EventLog>";
constexpr u32 kRoomy = 4194304;

std::string g_path;

// A caller's text, null now and then. '<' is kept out so that the entry's own end tag is the
// only one in it (the writer copies these texts unchanged).
const char* Text(FuzzedDataProvider& in, std::string& store) {
  if (in.ConsumeIntegralInRange<int>(0, 5) == 0) return nullptr;
  store = in.ConsumeRandomLengthString(600);
  store = store.c_str();
  for (char& c : store) {
    if (c == '<') c = '(';
  }
  return store.c_str();
}

// The entry holds its eleven children in their order, each closed.
void CheckEntry(const std::string& now, size_t at) {
  static const char* const kChildren[] = {"TimeStamp", "DateTime", "ComputerName", "Type", "ID",
                                          "Link", "UserInfo", "Source", "Category", "Description",
                                          "Data"};
  FUZZ_CHECK(now.compare(at, 10, "<LogEntry>") == 0);
  at += 10;
  for (const char* child : kChildren) {
    const std::string open = std::string("<") + child + ">";
    const std::string close = std::string("</") + child + ">";
    FUZZ_CHECK(now.compare(at, open.size(), open) == 0);
    at = now.find(close, at + open.size());
    FUZZ_CHECK(at != std::string::npos);
    at += close.size();
  }
  FUZZ_CHECK(now.compare(at, 11, "</LogEntry>") == 0);
}

// Where the entry goes in a document without its closing tag, or npos when it is refused.
size_t CutEntryAt(const std::string& old) {
  const std::string start = kDeclaration + kBegin;
  if (old.compare(0, start.size(), start) != 0) return std::string::npos;
  const size_t lastEnd = old.rfind("</LogEntry>");
  const size_t at =
      lastEnd == std::string::npos || lastEnd < start.size() ? start.size() : lastEnd + 11;
  const size_t compared = std::min<size_t>(old.size() - at, 10);
  return old.compare(at, compared, "<LogEntry>", compared) == 0 ? at : std::string::npos;
}

void CheckAppend(const std::string& old, bool existed, s32 status, const std::string& now) {
  if (!existed || old.size() <= 37) {
    if (status != 0) return;
    FUZZ_CHECK(now.compare(0, kDeclaration.size() + kBegin.size(), kDeclaration + kBegin) == 0);
    CheckEntry(now, kDeclaration.size() + kBegin.size());
    const std::string last = "</LogEntry>" + kEnd;
    FUZZ_CHECK(now.size() > last.size() && now.compare(now.size() - last.size(), last.size(), last) == 0);
    return;
  }
  size_t tag = std::string::npos;
  for (size_t p = old.size() - kEnd.size(); p >= 38; --p) {
    if (old.compare(p, kEnd.size(), kEnd) == 0) {
      tag = p;
      break;
    }
  }
  if (tag == std::string::npos) {
    // A document a killed writer cut (its start as the library writes it, whole entries, then
    // the beginning of one) takes the entry where the cut one began; anything else is refused
    // (257, unless the arguments or the entry failed first).
    const size_t cut = CutEntryAt(old);
    if (cut == std::string::npos || status != 0) {
      FUZZ_CHECK(status != 0 && now == old);
      return;
    }
    tag = cut;
  }
  if (status != 0) {
    FUZZ_CHECK(now == old);
    return;
  }
  FUZZ_CHECK(now.compare(0, tag, old, 0, tag) == 0);
  const size_t entryEnd = now.find("</LogEntry>", tag);
  FUZZ_CHECK(entryEnd != std::string::npos);
  CheckEntry(now, tag);
  const size_t written = entryEnd + strlen("</LogEntry>") + kEnd.size();
  FUZZ_CHECK(now.compare(written - kEnd.size(), kEnd.size(), kEnd) == 0);
  // What stood after the old closing tag does not stay behind the new one.
  FUZZ_CHECK(now.size() == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::AttachPrivateHost();
  g_path = fuzz::PrivateDir() + "/logs/log/pksys32.xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::string user, source, description, link;
  const u16 type = in.ConsumeIntegral<u16>();
  const u16 category = in.ConsumeIntegralInRange<u16>(0, 7);
  const u32 id = in.ConsumeIntegral<u32>();
  const char* pUser = Text(in, user);
  const char* pSource = Text(in, source);
  const char* pDescription = Text(in, description);
  const char* pLink = Text(in, link);
  const std::string bytes = in.ConsumeRandomLengthString(64);
  const int mode = in.ConsumeIntegralInRange<int>(0, 15);
  const bool exists = in.ConsumeIntegralInRange<int>(0, 7) != 0;
  const std::string old = in.ConsumeRemainingBytesAsString();
  fuzz::RemoveFile(g_path.substr(0, g_path.size() - 1) + "_");
  if (exists) {
    fuzz::WriteFile(g_path, old.data(), old.size());
  } else {
    fuzz::RemoveFile(g_path);
  }

  if (mode == 0) {
    const s32 status = ClearXMLLog(g_path.c_str(), category, pUser, pSource);
    if (status == 0) {
      const std::string now = fuzz::ReadFile(g_path);
      FUZZ_CHECK(now.compare(0, kDeclaration.size(), kDeclaration) == 0);
      FUZZ_CHECK(now.size() > kEnd.size() && now.compare(now.size() - kEnd.size(), kEnd.size(), kEnd) == 0);
    }
  } else {
    // Now and then a small maximum, so that the log moves to its backup name first.
    const u32 maxSize = mode == 1 ? static_cast<u32>(old.size() / 2) : kRoomy;
    const s32 status = AppendToXMLLog(g_path.c_str(), type, category, id, pUser, pSource, pDescription,
                                      pLink, reinterpret_cast<const u8*>(bytes.data()),
                                      static_cast<u32>(bytes.size()), maxSize);
    bool existsNow = false;
    const std::string now = fuzz::ReadFile(g_path, &existsNow);
    if (maxSize == kRoomy) {
      CheckAppend(old, exists, status, now);
    } else if (status == 0) {
      FUZZ_CHECK(existsNow && now.size() > kEnd.size());
      FUZZ_CHECK(now.compare(now.size() - kEnd.size(), kEnd.size(), kEnd) == 0);
    }
  }
  FUZZ_CHECK(fuzz::FileLockIsFree(g_path));
  return 0;
}
