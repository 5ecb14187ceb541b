// The keyboard poll on a pipe as standard input, in a child; the file-name switches.
#include <gtest/gtest.h>
#include <unistd.h>

#include "pyxcfl/osservices.h"
#include "support/process.h"

namespace {

TEST(Keyboard, PollsStandardInputWithoutWaiting) {
  pyxcfl_test::Child child([] {
    int fds[2];
    if (pipe(fds) != 0 || dup2(fds[0], STDIN_FILENO) < 0) return 10;
    int failures = 0;
    if (OSkbhit() != FALSE) failures |= 1;  // empty pipe
    if (write(fds[1], "k", 1) != 1) return 11;
    if (OSkbhit() != TRUE) failures |= 2;
    char key;
    if (read(STDIN_FILENO, &key, 1) != 1) return 12;
    if (OSkbhit() != FALSE) failures |= 4;  // read away
    close(STDIN_FILENO);
    if (OSkbhit() != FALSE) failures |= 8;  // no standard input at all
    return failures;
  });
  EXPECT_EQ(child.Wait(), 0) << "bits: 1 empty, 2 with data, 4 read away, 8 closed";
}

TEST(Keyboard, LongFileNamesSwitchesDoNothing) {
  EXPECT_EQ(OSLongFileNamesEnable(), 0);
  EXPECT_EQ(OSLongFileNamesDisable(), 0);
}

}  // namespace
