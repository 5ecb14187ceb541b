/*
 * Forks children and passes one-byte signals through pipes, with polling and timeouts so that a
 * stuck process cannot hang a test.
 */
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace pyxcfl_test {

Pipe::Pipe() {
  if (pipe(fds_) != 0) ADD_FAILURE() << "pipe";
}

Pipe::~Pipe() {
  close(fds_[0]);
  close(fds_[1]);
}

// Each call queues one byte and each successful Await takes one, so signals sent early are not
// lost.
void Pipe::Signal() const { (void)!write(fds_[1], "x", 1); }

bool Pipe::Await(int timeoutMs) const {
  pollfd p = {fds_[0], POLLIN, 0};
  char byte;
  return poll(&p, 1, timeoutMs) == 1 && read(fds_[0], &byte, 1) == 1;
}

Child::Child(const std::function<int()>& body) {
  pid_ = fork();
  // _exit keeps the child from running the parent's exit handlers or flushing its copied stdio
  // buffers.
  if (pid_ == 0) _exit(body());
  if (pid_ < 0) ADD_FAILURE() << "fork";
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int Child::Wait(int timeoutMs) {
  for (int waited = 0; pid_ > 0 && waited < timeoutMs; ++waited) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the pid may be reused, so it is forgotten before the destructor could kill
      // it. A later Wait returns -1.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

bool KernelHasDescriptionLocks() {
  TempDir dir;
  int fd = open(dir.Write("probe", "").c_str(), O_RDWR);
  // Zeroing also sets l_pid to 0, which the F_OFD commands require.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  bool has = fd >= 0 && fcntl(fd, F_OFD_GETLK, &lock) == 0;
  if (fd >= 0) close(fd);
  return has;
}

}  // namespace pyxcfl_test
