// Files the writers make, read by a reader nobody here wrote: Python's configparser must see
// the same sections, keys and values as the library's readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ini_fixture.h"

namespace pyxcfl_ini_test {
namespace {

// Prints "S<TAB>section" and "K<TAB>key<TAB>value" lines in file order.
const char kDump[] = R"(import configparser, sys
parser = configparser.ConfigParser(interpolation=None, strict=False)
parser.optionxform = str
with open(sys.argv[1], encoding="utf-8") as f:
    parser.read_file(f)
for section in parser.sections():
    print("S\t" + section)
    for key, value in parser.items(section, raw=True):
        print("K\t" + key + "\t" + value)
)";

// Returns what the command prints. A non-zero exit adds a marker that no library dump ends with,
// so a failing script cannot pass for a short but matching output.
std::string OutputOf(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) output.append(block, got);
    if (pclose(pipe) != 0) output += "<python failed>";
  }
  return output;
}

// The same dump through the library's readers.
std::string DumpWithLibrary(const std::string& path) {
  std::string dump;
  Read sections = ReadText(path, nullptr, nullptr, 65536);
  // A file without sections gives an empty dump, just as the script prints nothing for it.
  if (sections.status == SUPT_STATUS_SECTION_NOT_FOUND) return dump;
  EXPECT_EQ(sections.status, SUPT_STATUS_SUCCESS);
  std::size_t start = 0;
  while (start <= sections.value.size()) {
    std::size_t end = sections.value.find('|', start);
    if (end == std::string::npos) end = sections.value.size();
    std::string section = sections.value.substr(start, end - start);
    // Moved on before the keys are read, because the continue below for a section without keys
    // would otherwise meet the same section again.
    start = end + 1;
    dump += "S\t" + section + "\n";
    Read keys = ReadText(path, section.c_str(), nullptr, 65536);
    if (keys.status == SUPT_STATUS_KEY_NOT_FOUND) continue;
    EXPECT_EQ(keys.status, SUPT_STATUS_SUCCESS);
    std::size_t keyStart = 0;
    while (keyStart <= keys.value.size()) {
      std::size_t keyEnd = keys.value.find('|', keyStart);
      if (keyEnd == std::string::npos) keyEnd = keys.value.size();
      std::string key = keys.value.substr(keyStart, keyEnd - keyStart);
      keyStart = keyEnd + 1;
      dump += "K\t" + key + "\t" + ReadText(path, section.c_str(), key.c_str()).value + "\n";
    }
  }
  return dump;
}

// Ordinary lines: names of letters, digits and "._-" (no blanks, no ':' which configparser
// also takes for '='), values of printable text without blanks at either end.
class Ordinary {
 public:
  // The engine's sequence for a seed is fixed by the C++ standard, and Pick takes a plain
  // remainder instead of a library distribution, whose results may differ between implementations.
  // A failing round can thus be repeated.
  explicit Ordinary(unsigned seed) : random_(seed) {}
  std::string Name(const char* prefix, int choices) {
    return prefix + std::to_string(Pick(choices));
  }
  std::string Value() {
    // Includes '=', ';', '#', '[' and '%', which mean something elsewhere in an INI file but must
    // come back unchanged inside a value.
    static const char kChars[] = "abcXYZ019 =;#[]%$.,!?-_/\\\"'";
    std::string value;
    // 0 to 11 characters before trimming; a value of blanks alone ends up empty, so empty values
    // are tested too.
    int length = Pick(12);
    for (int i = 0; i < length; ++i) value += kChars[Pick(sizeof kChars - 1)];
    while (!value.empty() && value.back() == ' ') value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return value;
  }
  int Pick(int choices) { return static_cast<int>(random_() % static_cast<unsigned>(choices)); }

 private:
  std::mt19937 random_;
};

class ConfigParser : public IniTest {};

TEST_F(ConfigParser, SeesWhatTheLibrarySees) {
  if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 with configparser is not installed";
  }
  std::string script = Make("dump.py", kDump);
  std::string path =
      Make("parsed.ini", "# made by hand\n;second comment\n\n[base]\nname=first\n\n");
  Ordinary ordinary(20240611);
  // The file is not reset between rounds: 480 operations pile up on it, with a comparison after
  // every 40.
  for (int round = 0; round < 12; ++round) {
    for (int op = 0; op < 40; ++op) {
      // Six sections with ten keys each make only 60 pairs, so operations soon hit existing
      // entries and replace or delete them.
      std::string section = ordinary.Name("sec.", 6);
      std::string key = ordinary.Name("key_", 10);
      // 0 to 6 writes a value, 7 and 8 delete a key, 9 deletes a whole section.
      int choice = ordinary.Pick(10);
      s32 status;
      if (choice < 7) {
        std::string value = ordinary.Value();
        status = WriteText(path, section.c_str(), key.c_str(), value.c_str());
      } else if (choice < 9) {
        status = WriteText(path, section.c_str(), key.c_str(), nullptr);
      } else {
        status = WriteText(path, section.c_str(), nullptr, nullptr);
      }
      // Deletions are drawn blindly and may name something that is not there; UpdateValue, for
      // one, answers a null value for a missing section with BAD_SIZE. The comparison below holds
      // either way, since both sides read the same file.
      ASSERT_TRUE(status == SUPT_STATUS_SUCCESS || status == SUPT_STATUS_BAD_SIZE) << status;
    }
    SCOPED_TRACE(*Slurp(path));
    // Python's error output is merged in, so a parse error shows up in the reported difference.
    EXPECT_EQ(OutputOf("python3 '" + script + "' '" + path + "' 2>&1"), DumpWithLibrary(path));
  }
}

}  // namespace
}  // namespace pyxcfl_ini_test
