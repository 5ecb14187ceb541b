// The INI reader on arbitrary files: the line functions on an open stream and the locked
// file-level readers of every type, with a backup file left in place of the file now and
// then; and a write or delete on such a file, read back. Checked: GetValue against a plain model of the format, results within the capacity
// given and lists well formed, the file unchanged by a read (or restored from its backup),
// and its file lock free again after every call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "pyxcfl/ini.h"
#include "support.h"

namespace {

constexpr int kLineBuffer = 8451;

std::string g_dir, g_path, g_backup;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// GetValue as the format describes it. Returns false when the file holds a section name
// longer than the format allows, where readers may differ.
bool ModelGetValue(const std::string& content, const std::string& section, const std::string& key,
                   s32* status, std::string* value) {
  FILE* f = fmemopen(const_cast<char*>(content.data()), content.size(), "r");
  if (content.empty()) f = fopen("/dev/null", "r");
  char line[kLineBuffer];
  bool inSection = false;
  *status = 262;
  while (fgets(line, sizeof line, f) != nullptr) {
    const char* p = line;
    if (!inSection) {
      while (Blank(*p)) ++p;
      if (*p != '[') continue;
      const char* close = strchr(p + 1, ']');
      const size_t nameLen = close != nullptr ? static_cast<size_t>(close - p - 1) : strlen(p + 1);
      if (nameLen > 255) {
        fclose(f);
        return false;
      }
      if (close == nullptr) {
        *status = 261;
        break;
      }
      if (std::string(p + 1, nameLen) == section) {
        inSection = true;
        *status = 263;
      }
      continue;
    }
    if (line[0] == ';' || line[0] == '#') continue;
    while (Blank(*p)) ++p;
    if (*p == '[') break;
    const char* eq = strchr(p, '=');
    const char* lf = strchr(p, '\n');
    if (eq == nullptr || (lf != nullptr && lf < eq)) continue;
    if (std::string(p, static_cast<size_t>(eq - p)) != key) continue;
    const char* end = lf != nullptr ? lf : eq + 1 + strlen(eq + 1);
    value->assign(eq + 1, static_cast<size_t>(end - eq - 1));
    *status = 0;
    break;
  }
  fclose(f);
  return true;
}

// Walks a zero-separated list of size bytes; it must end with an empty item inside them.
void CheckList(const char* list, u32 size) {
  u32 at = 0;
  while (at < size && list[at] != '\0') at += static_cast<u32>(strnlen(list + at, size - at)) + 1;
  FUZZ_CHECK(at < size);
}

void LineFunctions(const std::string& section, const std::string& key, u32 capacity) {
  FILE* f = fopen(g_path.c_str(), "r");
  FUZZ_CHECK(f != nullptr);
  char* buf = static_cast<char*>(malloc(capacity == 0 ? 1 : capacity));
  u32 size = capacity;
  s32 status = GetValue(section.c_str(), key.c_str(), buf, &size, f);
  if (status == 0) FUZZ_CHECK(size <= capacity && strlen(buf) + 1 == size);
  if (status == 16) FUZZ_CHECK(size > capacity);
  rewind(f);
  size = capacity;
  status = GetAllKeys(section.c_str(), buf, &size, f);
  if (status == 0) {
      FUZZ_CHECK(size <= capacity);
      CheckList(buf, size);
    }
  rewind(f);
  size = capacity;
  status = GetAllSections(buf, &size, f);
  if (status == 0) {
      FUZZ_CHECK(size <= capacity);
      CheckList(buf, size);
    }
  rewind(f);
  char* line = static_cast<char*>(malloc(kLineBuffer));
  char* name = static_cast<char*>(malloc(256));
  while (fgets(line, kLineBuffer, f) != nullptr) {
    status = ParseForSection(line, name);
    FUZZ_CHECK(status == 0 || status == -1 || status == 261);
    FUZZ_CHECK(strnlen(name, 256) < 256);
  }
  free(name);
  free(line);
  free(buf);
  fclose(f);
}

void FileReaders(const std::string& content, const std::string& section, const std::string& key,
                 u32 capacity) {
  const char* sec = section.c_str();
  const char* k = key.c_str();
  const char* path = g_path.c_str();
  char* buf = static_cast<char*>(malloc(capacity == 0 ? 1 : capacity));
  u32 size = capacity;
  s32 status = ReadINIFileValue_astring(sec, k, buf, &size, "dflt", 5, path, FALSE);
  // On 16 nothing is copied (the size tells the need); otherwise the value or the default fits.
  if (capacity > 0 && status != 16) FUZZ_CHECK(size <= capacity && strnlen(buf, capacity) < capacity);
  if (status == 0) FUZZ_CHECK(strlen(buf) + 1 == size);
  s32 modelStatus;
  std::string modelValue;
  if (capacity > 0 && content.find('\0') == std::string::npos &&
      ModelGetValue(content, section, key, &modelStatus, &modelValue)) {
    if (modelStatus == 0 && modelValue.size() + 1 > capacity) modelStatus = 16;
    FUZZ_CHECK(status == modelStatus);
    if (status == 0) FUZZ_CHECK(modelValue == buf);
  }
  if (capacity > 0) {
    size = capacity;
    status = ReadINIFileValue_astring(sec, nullptr, buf, &size, nullptr, 0, path, FALSE);
    if (status == 0) {
      FUZZ_CHECK(size <= capacity);
      CheckList(buf, size);
    }
    size = capacity;
    status = ReadINIFileValue_astring(nullptr, nullptr, buf, &size, nullptr, 0, path, FALSE);
    if (status == 0) {
      FUZZ_CHECK(size <= capacity);
      CheckList(buf, size);
    }
  }
  free(buf);

  static const u32 kTypes[] = {INI_TYPE_ASTRING, INI_TYPE_USTRING, INI_TYPE_BINARY, INI_TYPE_BOOLN,
                               INI_TYPE_U32, INI_TYPE_S32, INI_TYPE_U64, INI_TYPE_S64, INI_TYPE_D64, 0, 10};
  for (u32 type : kTypes) {
    const u32 cap = type <= INI_TYPE_BINARY ? capacity : 8;
    unsigned char* value = static_cast<unsigned char*>(malloc(cap == 0 ? 1 : cap));
    u32 valueSize = cap;
    const u64 dflt = 0;
    status = ReadINIPathFileValue(sec, k, type, value, &valueSize, &dflt, type <= INI_TYPE_BINARY ? 0 : 8,
                                  path, FALSE);
    FUZZ_CHECK(valueSize <= cap || status == 16);
    free(value);
  }

  u32 textSize = 0;
  char* text = ReadINISectionKeyUTF8Value(sec, k, "fallback", &textSize, path, FALSE);
  if (text != nullptr) FUZZ_CHECK(strlen(text) + 1 == textSize);
  free(text);
  static const INIEnumEntry kTable[] = {{"none", -1, 0}, {"missing", -2, 0}, {"red", 1, 0},
                                        {"green", 2, 0}, {"blue", 4, 0}};
  (void)ReadINIEnums32Value(sec, k, kTable, 5, FALSE, path, FALSE);
  (void)ReadINIEnums32Value(sec, k, kTable, 5, TRUE, path, FALSE);
}

std::vector<std::string> Sections() {
  std::vector<std::string> names;
  char list[4096];
  u32 size = sizeof list;
  if (ReadINIFileValue_astring(nullptr, nullptr, list, &size, nullptr, 0, g_path.c_str(), FALSE) != 0) {
    return names;
  }
  for (const char* name = list; *name != '\0'; name += strlen(name) + 1) names.push_back(name);
  return names;
}

// A write or delete on the arbitrary file: on success the value reads back and the sections
// are those of before (and the new one); on failure the file is unchanged; no temporary or
// backup file stays behind.
void WriteAndReadBack(const std::string& content, const std::string& section,
                      const std::string& key, std::string value, bool remove) {
  for (char& c : value) {
    if (c == '\n') c = ' ';
  }
  const std::vector<std::string> before = Sections();
  const s32 status = WriteINIFileValue_astring(section.c_str(), key.c_str(), remove ? nullptr : value.c_str(),
                                               remove ? 0 : static_cast<u32>(value.size() + 1),
                                               g_path.c_str(), FALSE);
  if (status != 0) {
    FUZZ_CHECK(fuzz::ReadFile(g_path) == content);
  } else {
    char buf[8193];
    u32 size = sizeof buf;
    const s32 read = ReadINIFileValue_astring(section.c_str(), key.c_str(), buf, &size, nullptr, 0,
                                              g_path.c_str(), FALSE);
    if (remove) {
      // Only the first line of a key goes: a second line of the same key in the section (a
      // damaged file) is what reads then.
      const std::string line = key + "=";
      const size_t first = content.find(line);
      const bool twice = first != std::string::npos && content.find(line, first + 1) != std::string::npos;
      if (!(read == 262 || read == 263 || (read == 0 && twice))) {
        const std::string now = fuzz::ReadFile(g_path);
        fprintf(stderr, "deleted [%s] %s, read %d '%s'\nbefore: ", section.c_str(), key.c_str(), read, buf);
        fwrite(content.data(), 1, content.size(), stderr);
        fprintf(stderr, "\nafter: ");
        fwrite(now.data(), 1, now.size(), stderr);
        fprintf(stderr, "\n");
      }
      FUZZ_CHECK(read == 262 || read == 263 || (read == 0 && twice));
    } else {
      FUZZ_CHECK(read == 0 && value == buf);
    }
    std::vector<std::string> after = Sections();
    if (after != before) {
      std::vector<std::string> added = before;
      added.push_back(section);
      FUZZ_CHECK(after == added);
    }
  }
  FUZZ_CHECK(fuzz::DirectoryEntries(g_dir) == std::vector<std::string>{"fuzz.ini"});
}

// A typed value written and read back through the type codes: the same value, for the codes
// whose text is exact (a double goes through "%.8f").
void TypedRoundTrip(const std::string& section, const std::string& key, u32 type, std::string bytes) {
  if (type == INI_TYPE_ASTRING) {
    bytes = bytes.c_str();
    for (char& c : bytes) {
      if (c == '\n') c = ' ';
    }
    bytes.push_back('\0');
  } else if (type == INI_TYPE_USTRING) {
    bytes.resize(bytes.size() & ~size_t{1});
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (bytes[i] == 0 && bytes[i + 1] == 0) bytes[i] = 'u';
    }
    bytes.append(2, '\0');
  } else if (type >= INI_TYPE_BOOLN) {
    static const size_t kSizes[] = {2, 4, 4, 8, 8, 8};
    bytes.resize(kSizes[type - INI_TYPE_BOOLN], '\0');
  }
  if (type == INI_TYPE_BINARY && bytes.empty()) bytes = "x";
  const s32 status = WriteINIPathFileValue(section.c_str(), key.c_str(), type, bytes.data(),
                                           static_cast<u32>(bytes.size()), g_path.c_str(), FALSE);
  if (status != 0) return;
  std::string back(8200, '\0');
  u32 size = static_cast<u32>(back.size());
  FUZZ_CHECK(ReadINIPathFileValue(section.c_str(), key.c_str(), type, back.data(), &size, nullptr, 0,
                                  g_path.c_str(), FALSE) == 0);
  if (type == INI_TYPE_BOOLN) {
    booln written, read;
    memcpy(&written, bytes.data(), 2);
    memcpy(&read, back.data(), 2);
    FUZZ_CHECK(read == (written == TRUE ? TRUE : FALSE));
  } else if (type == INI_TYPE_D64) {
    double written, read;
    memcpy(&written, bytes.data(), 8);
    memcpy(&read, back.data(), 8);
    char text[400];
    snprintf(text, sizeof text, "%.8f", written);
    const double expected = strtod(text, nullptr);
    FUZZ_CHECK(read == expected || (read != read && expected != expected));
  } else if (type == INI_TYPE_ASTRING) {
    FUZZ_CHECK(size == bytes.size() && strcmp(back.c_str(), bytes.c_str()) == 0);
  } else {
    FUZZ_CHECK(back.compare(0, bytes.size(), bytes) == 0);
    if (type <= INI_TYPE_BINARY) FUZZ_CHECK(size == bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::AttachPrivateHost();
  g_dir = fuzz::PrivateDir() + "/ini";
  mkdir(g_dir.c_str(), 0755);
  g_path = g_dir + "/fuzz.ini";
  g_backup = g_dir + "/fuzz.bak";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string section = in.ConsumeRandomLengthString(40);
  const std::string key = in.ConsumeRandomLengthString(40);
  const u32 capacity = in.ConsumeIntegralInRange<u32>(0, 300);
  const bool fromBackup = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  // 0: write, 1: delete the key, 2: a typed value and back
  const int write = in.ConsumeIntegralInRange<int>(0, 8);
  const u32 type = write == 2 ? in.ConsumeIntegralInRange<u32>(INI_TYPE_ASTRING, INI_TYPE_D64) : 0;
  const std::string value = write <= 2 ? in.ConsumeRandomLengthString(100) : std::string();
  const std::string content = in.ConsumeRemainingBytesAsString();
  fuzz::RemoveFile(g_backup);
  if (fromBackup) {
    fuzz::RemoveFile(g_path);
    fuzz::WriteFile(g_backup, content.data(), content.size());
  } else {
    fuzz::WriteFile(g_path, content.data(), content.size());
  }
  if (write == 2) {
    TypedRoundTrip(std::string(section.c_str()), std::string(key.c_str()), type, value);
    FUZZ_CHECK(fuzz::FileLockIsFree(g_path));
    return 0;
  }
  if (write <= 1) {
    WriteAndReadBack(content, std::string(section.c_str()), std::string(key.c_str()),
                     std::string(value.c_str()), write == 1);
    FUZZ_CHECK(fuzz::FileLockIsFree(g_path));
    return 0;
  }
  FileReaders(content, std::string(section.c_str()), std::string(key.c_str()), capacity);
  bool exists = false;
  FUZZ_CHECK(fuzz::ReadFile(g_path, &exists) == content && exists);
  FUZZ_CHECK(!fuzz::FileExists(g_backup));
  LineFunctions(std::string(section.c_str()), std::string(key.c_str()), capacity);
  FUZZ_CHECK(fuzz::FileLockIsFree(g_path));
  return 0;
}
