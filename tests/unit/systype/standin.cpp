#include "standin.h"

#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace pyxcfl_test {
namespace {

constexpr char kAnswersVariable[] = "PYXBAS_STANDIN_ANSWERS";
constexpr char kLogVariable[] = "PYXBAS_STANDIN_LOG";
// The leading slash makes the suffix match a whole file name: /x/libpyxbas.so.7 matches,
// /x/mylibpyxbas.so.7 does not.
constexpr char kLibraryName[] = "/libpyxbas.so.7";

int NoteHardwareAccessLibrary(dl_phdr_info* info, size_t, void* found) {
  const std::size_t length = std::strlen(info->dlpi_name);
  const std::size_t nameLength = sizeof kLibraryName - 1;
  if (length >= nameLength &&
      std::strcmp(info->dlpi_name + length - nameLength, kLibraryName) == 0) {
    *static_cast<bool*>(found) = true;
  }
  // Zero lets dl_iterate_phdr go on to the next object.
  return 0;
}

}  // namespace

std::string StandInDir(const std::string& variant) {
  return std::string(PYXBAS_STANDIN_ROOT) + "/" + variant;
}

bool StandInOnLibraryPath() {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  const std::string full = StandInDir("full");
  if (path == nullptr) return false;
  const std::string libraryPath = path;
  // The colon keeps a longer name such as full2 from matching.
  return libraryPath == full || libraryPath.rfind(full + ":", 0) == 0;
}

bool HardwareAccessLibraryMapped() {
  bool found = false;
  dl_iterate_phdr(NoteHardwareAccessLibrary, &found);
  return found;
}

StandIn::StandIn() {
  Answer({});
  setenv(kAnswersVariable, dir_.File("answers").c_str(), 1);
  setenv(kLogVariable, dir_.File("log").c_str(), 1);
}

StandIn::~StandIn() {
  unsetenv(kAnswersVariable);
  unsetenv(kLogVariable);
}

void StandIn::Answer(const Answers& answers) const {
  std::string text;
  for (const auto& [key, value] : answers) text += key + "=" + value + "\n";
  dir_.Write("answers", text);
}

std::vector<std::string> StandIn::TakeLog() const {
  std::vector<std::string> lines;
  std::ifstream log(dir_.File("log"));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  // Removing the file keeps these lines out of the next call; a log that cannot be opened gives an
  // empty list.
  unlink(dir_.File("log").c_str());
  return lines;
}

}  // namespace pyxcfl_test
