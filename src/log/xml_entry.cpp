// The XML log's entry: the event's checks and its LogEntry element, built with the XML
// builder before the file is touched.
#include <cstring>
#include <string_view>

#include "log/xml_log_internal.h"
#include "pyxcfl/addrlist.h"
#include "pyxcfl/logfiles.h"
#include "text/xml/buffer.h"

namespace pyxcfl::log {
namespace {

constexpr u32 kMaxDataBytes = 32768;
constexpr std::size_t kMaxNameBytes = 511;  // user and source texts
constexpr std::size_t kMaxDescriptionBytes = 8191;
// GetIPHostName's capacity for the computer name.
constexpr u32 kHostNameBytes = 256;
// The builder's first buffer; an entry that needs more gets it at once.
constexpr u32 kEntryBufferBytes = 2048;

// A child's start and end tags as they stand in the entry, so that each is one copy of known
// length.
struct ChildTags {
  std::string_view start;
  std::string_view end;
};

constexpr ChildTags kEntryTags = {"<LogEntry>", "</LogEntry>"};
constexpr ChildTags kTimeStampTags = {"<TimeStamp>", "</TimeStamp>"};
constexpr ChildTags kDateTimeTags = {"<DateTime>", "</DateTime>"};
constexpr ChildTags kComputerNameTags = {"<ComputerName>", "</ComputerName>"};
constexpr ChildTags kTypeTags = {"<Type>", "</Type>"};
constexpr ChildTags kIDTags = {"<ID>", "</ID>"};
constexpr ChildTags kLinkTags = {"<Link>", "</Link>"};
constexpr ChildTags kUserInfoTags = {"<UserInfo>", "</UserInfo>"};
constexpr ChildTags kSourceTags = {"<Source>", "</Source>"};
constexpr ChildTags kCategoryTags = {"<Category>", "</Category>"};
constexpr ChildTags kDescriptionTags = {"<Description>", "</Description>"};
constexpr ChildTags kDataTags = {"<Data>", "</Data>"};

constexpr ChildTags kAllTags[] = {
    kEntryTags, kTimeStampTags, kDateTimeTags, kComputerNameTags, kTypeTags, kIDTags,
    kLinkTags,  kUserInfoTags,  kSourceTags,   kCategoryTags,     kDescriptionTags, kDataTags,
};

// The start and end tags of the entry and its eleven children.
constexpr u64 TagBytes() {
  u64 bytes = 0;
  for (const ChildTags& tags : kAllTags) bytes += tags.start.size() + tags.end.size();
  return bytes;
}

// The most any rendered number or time takes: a signed 64-bit value, the builder's work buffer
// for a time, a u16 and a u32.
constexpr u64 kValueBytes = 20 + 64 + 5 + 10;

// A given text of 1 to max bytes, or no text at all.
bool TextFits(const astring* text, std::size_t max) {
  if (text == nullptr) return true;
  std::size_t length = strnlen(text, max + 1);
  return length >= 1 && length <= max;
}

u64 TextBytes(const astring* text) { return text == nullptr ? 0 : std::strlen(text); }

u64 LinkBytes(const astring* link) {
  if (link == nullptr) return 0;
  return EscapedLength(reinterpret_cast<const u8*>(link), std::strlen(link), 1);
}

// An upper bound of the entry's length, so that the builder gets a buffer it never has to
// grow: its appends drop what does not fit without saying so, which would cut the entry.
u64 EntryBytesBound(const XmlEvent& event, const astring* category) {
  return TagBytes() + kValueBytes + kHostNameBytes + LinkBytes(event.link) +
         TextBytes(event.userInfo) + TextBytes(event.source) + TextBytes(category) +
         TextBytes(event.description) + u64{5} * event.dataSize;
}

const XGValueFormat kEscapedOnce = {0, 1};
const XGValueFormat kHexList = {XLT_FORMAT_HEX, 0};

// The children in their order, each written as the builder's XGBufCatNode writes it (a
// missing value makes an empty element); once one fails the rest append nothing and its
// status stays.
class Children {
 public:
  explicit Children(XGBuf buffer) : buffer_(buffer) {}

  Children& Text(const ChildTags& tags, const astring* text,
                 const XGValueFormat* format = nullptr) {
    return Value(tags, text, 0, XLT_TYPE_ASTRING, format);
  }
  Children& Value(const ChildTags& tags, const void* value, u32 size, u8 type,
                  const XGValueFormat* format = nullptr) {
    if (status_ != SUPT_STATUS_SUCCESS) return *this;
    Put(tags.start);
    const s32 valued = XGBufCatNodeValue(buffer_, value, size, type, format);
    if (valued != SUPT_STATUS_SUCCESS && valued != SUPT_STATUS_NOT_FOUND) {
      status_ = valued;
      return *this;
    }
    Put(tags.end);
    return *this;
  }
  Children& Fail(s32 status) {
    if (status_ == SUPT_STATUS_SUCCESS) status_ = status;
    return *this;
  }
  s32 status() const { return status_; }

 private:
  void Put(std::string_view tag) { AppendBytes(buffer_, tag.data(), static_cast<u32>(tag.size())); }

  XGBuf buffer_;
  s32 status_ = SUPT_STATUS_SUCCESS;
};

}  // namespace

s32 CheckXmlEvent(const XmlEvent& event) {
  if ((event.dataSize != 0 && event.data == nullptr) || event.dataSize > kMaxDataBytes ||
      !TextFits(event.userInfo, kMaxNameBytes) || !TextFits(event.source, kMaxNameBytes) ||
      !TextFits(event.description, kMaxDescriptionBytes)) {
    return SUPT_STATUS_BAD_PARAMETER;
  }
  return SUPT_STATUS_SUCCESS;
}

s32 XmlEntry::Build(const XmlEvent& event, std::time_t now) {
  const astring* category = GetCategoryUTF8StrFromCatID(event.category);
  const u64 bound = EntryBytesBound(event, category);
  if (bound >= 0x7FFFFFFF) return SUPT_STATUS_FAILURE;
  const u32 size = bound < kEntryBufferBytes ? kEntryBufferBytes : static_cast<u32>(bound) + 1;
  if (SSUTF8StrAlloc(&document_, size) == nullptr) return SUPT_STATUS_FAILURE;
  XGBuf buffer = &document_;

  const s64 timeStamp = now;
  // The builder's time value is 32 bits wide on every platform.
  const s32 dateTime = static_cast<s32>(now);
  char host[kHostNameBytes];
  u32 hostSize = sizeof host;
  const s32 hostStatus = GetIPHostName(host, &hostSize);
  // No data is an empty element, whatever the pointer: the builder refuses an empty block.
  const u8* data = event.dataSize != 0 ? event.data : nullptr;

  AppendBytes(buffer, kEntryTags.start.data(), static_cast<u32>(kEntryTags.start.size()));
  Children children(buffer);
  children.Value(kTimeStampTags, &timeStamp, sizeof timeStamp, XLT_TYPE_S64)
      .Value(kDateTimeTags, &dateTime, sizeof dateTime, XLT_TYPE_TIME);
  if (hostStatus != SUPT_STATUS_SUCCESS) children.Fail(hostStatus);
  children.Text(kComputerNameTags, host)
      .Value(kTypeTags, &event.eventType, sizeof event.eventType, XLT_TYPE_U16)
      .Value(kIDTags, &event.eventID, sizeof event.eventID, XLT_TYPE_U32)
      .Text(kLinkTags, event.link, &kEscapedOnce)
      .Text(kUserInfoTags, event.userInfo)
      .Text(kSourceTags, event.source);
  if (category == nullptr) children.Fail(SUPT_STATUS_FAILURE);
  children.Text(kCategoryTags, category)
      .Text(kDescriptionTags, event.description)
      .Value(kDataTags, data, event.dataSize, XLT_TYPE_BINARY, &kHexList);
  if (children.status() != SUPT_STATUS_SUCCESS) return children.status();
  AppendBytes(buffer, kEntryTags.end.data(), static_cast<u32>(kEntryTags.end.size()));
  return SUPT_STATUS_SUCCESS;
}

}  // namespace pyxcfl::log
