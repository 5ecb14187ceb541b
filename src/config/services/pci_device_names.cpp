// Vendor and device names from a PCI device name file: TAB-separated records V (vendor),
// D (device), O (subsystem vendor) and S (subsystem device), nested in that order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/heap.h"
#include "pyxcfl/safecrt.h"
#include "pyxcfl/services.h"
#include "pyxcfl/unicode.h"

namespace pyxcfl {
namespace {

constexpr int kLineBytes = 8451;
constexpr int kMaxTokens = 16;
// Matches no identifier of the file: the value of a malformed one.
constexpr s32 kNoID = -1;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A caller's name buffer. A name that does not fit is refused, never cut: the buffer keeps
// the empty text and the length still tells the caller how much room the name needs.
class NameBuffer {
 public:
  NameBuffer(astring* text, u32 capacity) : text_(text), capacity_(capacity) { Clear(); }

  void Take(const char* name) {
    length_ = std::strlen(name);
    fits_ = length_ < capacity_;
    if (fits_) {
      std::memcpy(text_, name, length_ + 1);
    } else {
      Clear();
    }
  }

  u32 length() const { return static_cast<u32>(length_); }
  bool fits() const { return fits_; }

 private:
  void Clear() {
    if (capacity_ != 0) text_[0] = '\0';
  }

  astring* text_;
  u32 capacity_;
  std::size_t length_ = 0;
  bool fits_ = true;
};

struct Record {
  char type;  // upper case; 0 for a type the file format does not know
  s32 id;
  const char* name;
};

// One to four hexadecimal digits, then anything (as a C reader takes a number). None, or
// more than four, give an identifier that matches no query rather than a wrong one.
s32 ParseID(const char* text) {
  s32 value = 0;
  int digits = 0;
  for (; digits <= 4; ++digits, ++text) {
    char c = *text;
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return digits == 0 || digits > 4 ? kNoID : value;
}

char RecordType(const char* token) {
  if (token[0] == '\0' || token[1] != '\0') return 0;
  char type =
      token[0] >= 'a' && token[0] <= 'z' ? static_cast<char>(token[0] - 'a' + 'A') : token[0];
  return std::strchr("VDOS", type) != nullptr ? type : 0;
}

// Splits a line in place; false for a line of fewer than three tokens.
bool ParseRecord(char* line, Record* record) {
  line[std::strcspn(line, ";\r\n")] = '\0';
  char* tokens[3] = {};
  char* context = nullptr;
  int count = 0;
  for (char* token = strtok_s(line, "\t", &context); token != nullptr && count < kMaxTokens;
       token = strtok_s(nullptr, "\t", &context)) {
    if (count < 3) tokens[count] = token;
    ++count;
  }
  if (count < 3) return false;
  record->type = RecordType(tokens[0]);
  record->id = ParseID(tokens[1]);
  record->name = tokens[2];
  return true;
}

struct Query {
  s32 vendor, device, subVendor, subDevice;
};

class Search {
 public:
  Search(const Query& query, NameBuffer* vendorName, NameBuffer* deviceName)
      : query_(query), vendorName_(vendorName), deviceName_(deviceName) {}

  // False once the search is over.
  bool Add(const Record& record) {
    switch (record.type) {
      case 'V':
        return AddVendor(record);
      case 'D':
        return AddDevice(record);
      case 'O':
        current_.subVendor = record.id;
        if (InQueriedDevice() && record.id == query_.subVendor) deviceName_->Take(record.name);
        return true;
      case 'S':
        if (InQueriedDevice() && current_.subVendor == query_.subVendor &&
            record.id == query_.subDevice) {
          deviceName_->Take(record.name);
        }
        return true;
      default:
        return true;
    }
  }

  bool found() const { return vendorFound_ && deviceFound_; }

 private:
  bool AddVendor(const Record& record) {
    if (vendorFound_) return false;
    current_ = {record.id, 0, 0xFFFF, 0};
    if (record.id == query_.vendor) {
      vendorName_->Take(record.name);
      vendorFound_ = true;
    }
    return true;
  }

  bool AddDevice(const Record& record) {
    if (deviceFound_) return false;
    current_.device = record.id;
    current_.subVendor = 0xFFFF;
    if (current_.vendor == query_.vendor && record.id == query_.device) {
      deviceName_->Take(record.name);
      deviceFound_ = true;
    }
    return true;
  }

  bool InQueriedDevice() const {
    return current_.vendor == query_.vendor && current_.device == query_.device;
  }

  Query query_;
  NameBuffer* vendorName_;
  NameBuffer* deviceName_;
  Query current_ = {0xFFFF, 0, 0xFFFF, 0};
  bool vendorFound_ = false;
  bool deviceFound_ = false;
};

s32 SearchFile(std::FILE* file, char* line, Search* search) {
  while (std::fgets(line, kLineBytes, file) != nullptr) {
    Record record;
    if (ParseRecord(line, &record) && !search->Add(record)) break;
  }
  return search->found() ? SUPT_STATUS_SUCCESS : SUPT_STATUS_FILE_OPEN_FAILED;
}

}  // namespace
}  // namespace pyxcfl

extern "C" s32 SuptMISCReadPCIDevFile(u16 vendorID, u16 deviceID, u16 subVendorID, u16 subDeviceID,
                                      const astring* pPath, astring* pVendorName,
                                      u32* pVendorNameSize, astring* pDeviceName,
                                      u32* pDeviceNameSize) {
  using namespace pyxcfl;
  auto fail = [&](s32 status) {
    if (pVendorNameSize != nullptr) *pVendorNameSize = 0;
    if (pDeviceNameSize != nullptr) *pDeviceNameSize = 0;
    return status;
  };
  if (pPath == nullptr || pVendorName == nullptr || pVendorNameSize == nullptr ||
      pDeviceName == nullptr || pDeviceNameSize == nullptr) {
    return fail(SUPT_STATUS_INVALID_ARGUMENT);
  }
  NameBuffer vendorName(pVendorName, *pVendorNameSize);
  NameBuffer deviceName(pDeviceName, *pDeviceNameSize);
  if (pPath[0] == '\0') return fail(SUPT_STATUS_INVALID_ARGUMENT);
  MallocPtr<char> line(static_cast<char*>(std::malloc(kLineBytes)));
  if (!line) return fail(SUPT_STATUS_NO_MEMORY);
  FilePtr file(std::fopen(pPath, "re"));
  if (!file) return fail(SUPT_STATUS_FILE_OPEN_FAILED);

  Search search({vendorID, deviceID, subVendorID, subDeviceID}, &vendorName, &deviceName);
  s32 status = SearchFile(file.get(), line.get(), &search);
  *pVendorNameSize = vendorName.length();
  *pDeviceNameSize = deviceName.length();
  if (!vendorName.fits() || !deviceName.fits()) return SUPT_STATUS_BUFFER_TOO_SMALL;
  return status;
}
