// Rewrites killed at random moments: the next read finds the whole old or the whole new
// content, never a mixture, an empty file or none at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ini_fixture.h"
#include "pyxcfl/filelock.h"

namespace pyxcfl_ini_test {
namespace {

struct Op {
  std::string section, key, value;  // key "-": delete the section; value "-": delete the key
};

s32 Apply(const std::string& path, const Op& op) {
  const char* key = op.key == "-" ? nullptr : op.key.c_str();
  const char* value = op.value == "-" || key == nullptr ? nullptr : op.value.c_str();
  return WriteText(path, op.section.c_str(), key, value);
}

std::string BaseContent() {
  std::string content = "; settings of the cut-off test\n";
  for (int s = 0; s < 3; ++s) {
    content += "\n[section" + std::to_string(s) + "]\n";
    for (int k = 0; k < 30; ++k) {
      content +=
          "key" + std::to_string(k) + "=" + std::string(40, static_cast<char>('a' + s)) + "\n";
    }
  }
  return content;
}

// Replacements, additions, deletions of keys and sections, each turning one whole file into
// another.
std::vector<Op> Ops() {
  std::vector<Op> ops;
  for (int i = 0; i < 16; ++i) {
    std::string section = "section" + std::to_string(i % 3);
    switch (i % 4) {
      case 0:
        ops.push_back(
            {section, "key" + std::to_string(i), std::string(60, 'N') + std::to_string(i)});
        break;
      case 1:
        ops.push_back({section, "added" + std::to_string(i), "new" + std::to_string(i)});
        break;
      case 2:
        ops.push_back({section, "key" + std::to_string(i + 1), "-"});
        break;
      default:
        ops.push_back({"extra" + std::to_string(i), "k", std::string(100, 'x')});
        break;
    }
  }
  ops.push_back({"section1", "-", "-"});
  ops.push_back({"section1", "back", "again"});
  return ops;
}

class CutOff : public IniTest {};

TEST_F(CutOff, KilledRewritesLeaveOldOrNewContent) {
  const std::vector<Op> ops = Ops();
  const std::string path = Path("cut.ini");
  // Every content the file may hold: the base and the file after each write.
  std::vector<std::string> states{BaseContent()};
  Spill(path, states[0]);
  for (const Op& op : ops) {
    ASSERT_EQ(Apply(path, op), SUPT_STATUS_SUCCESS);
    states.push_back(*Slurp(path));
  }
  auto runWriter = [&] {
    pid_t writer = fork();
    if (writer == 0) {
      OSFileLockSuptDetach();
      if (OSFileLockSuptAttach() != SUPT_STATUS_SUCCESS) _exit(1);
      for (const Op& op : ops) {
        if (Apply(path, op) != SUPT_STATUS_SUCCESS) _exit(2);
      }
      _exit(0);
    }
    return writer;
  };
  // How long a writer takes for the whole sequence, from fork to exit.
  Spill(path, states[0]);
  auto started = std::chrono::steady_clock::now();
  pid_t timed = runWriter();
  ASSERT_GE(timed, 0);
  int timedStatus = 0;
  ASSERT_EQ(waitpid(timed, &timedStatus, 0), timed);
  ASSERT_TRUE(WIFEXITED(timedStatus) && WEXITSTATUS(timedStatus) == 0);
  const auto sequence = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  ASSERT_EQ(Slurp(path), states.back());

  std::mt19937 random(7);
  std::vector<int> reached(states.size(), 0);
  const int kTrials = 300;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    Spill(path, states[0]);
    pid_t writer = runWriter();
    ASSERT_GE(writer, 0);
    // A moment anywhere in the sequence, a little past its end now and then.
    std::uniform_int_distribution<long> delay(0, sequence.count() * 11 / 10);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

    Read first = ReadText(path, "section0", "key0");
    ASSERT_EQ(first.status, SUPT_STATUS_SUCCESS) << "the file is readable";
    std::optional<std::string> content = Slurp(path);
    ASSERT_TRUE(content.has_value()) << "the file is there";
    auto found = std::find(states.begin(), states.end(), *content);
    ASSERT_NE(found, states.end()) << "a content no write made:\n" << *content;
    ++reached[found - states.begin()];
    EXPECT_FALSE(Exists(Path("cut.bak")));
  }
  // The kills landed all through the sequence.
  int statesSeen =
      static_cast<int>(std::count_if(reached.begin(), reached.end(), [](int n) { return n > 0; }));
  EXPECT_GE(statesSeen, static_cast<int>(states.size()) / 2);
}

}  // namespace
}  // namespace pyxcfl_ini_test
