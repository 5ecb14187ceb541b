/*
 * Lets the INI tests see raw file bytes without going through the library under test, and wraps
 * its text reader and writer so that results come back as owned values. ReadText lends the reader
 * a prefilled buffer and turns what it finds there into one string, through SplitList when a list
 * fitted. WriteText derives the size argument from the value.
 */
#include "ini_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace pyxcfl_ini_test {

std::optional<std::string> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // For an empty file this insertion sets failbit on content, but str() still gives "", so empty
  // and unreadable files stay distinct.
  content << in.rdbuf();
  return content.str();
}

void Spill(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link exists too.
  return lstat(path.c_str(), &st) == 0;
}

int ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.push_back(entry->d_name);
      }
    }
    closedir(d);
  }
  return names;
}

std::vector<std::string> SplitList(const char* list, u32 size) {
  std::vector<std::string> names;
  // Stops at the list's final zero: "b", "a ", "" and "b" take 2+3+1+2 bytes, so at ends at 8 of
  // size 9. Size 0 gives no names.
  for (u32 at = 0; at + 1 < size; at += static_cast<u32>(std::strlen(list + at)) + 1) {
    names.push_back(list + at);
  }
  return names;
}

Read ReadText(const std::string& path, const char* section, const char* key, u32 capacity,
              const char* fallback, u32 fallbackSize) {
  // The 0x7F filler shows whether the reader wrote anything; the reader is told of capacity bytes,
  // not of the two extra ones.
  std::string buffer(capacity + 2, '\x7f');
  u32 size = capacity;
  s32 status = ReadINIFileValue_astring(section, key, buffer.data(), &size, fallback, fallbackSize,
                                        path.c_str(), TRUE);
  std::string value;
  if (section == nullptr || key == nullptr) {
    std::vector<std::string> names;
    if (status == SUPT_STATUS_SUCCESS) {
      names = SplitList(buffer.data(), size);
    } else {
      // A list that did not fit holds the names that did, up to two zero bytes in a row.
      for (const char* p = buffer.data(); *p != '\0'; p += std::strlen(p) + 1) names.push_back(p);
    }
    for (std::size_t i = 0; i < names.size(); ++i) value += (i == 0 ? "" : "|") + names[i];
  } else {
    value = buffer.c_str();
  }
  return {status, value, size};
}

s32 WriteText(const std::string& path, const char* section, const char* key, const char* value) {
  // A null value goes with size 0, which asks for the key to be deleted.
  u32 size = value != nullptr ? static_cast<u32>(std::strlen(value) + 1) : 0;
  return WriteINIFileValue_astring(section, key, value, size, path.c_str(), TRUE);
}

}  // namespace pyxcfl_ini_test
