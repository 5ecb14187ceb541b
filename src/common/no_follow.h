// Opens of the files the library makes and writes beside the other programs of the suite, in
// directories that other local users may be able to write (the IPC directory, the log
// directory, INI directories): a symbolic link planted under such a name is never followed,
// an open never waits for the other end of a FIFO planted there, and no descriptor leaks into
// programs the client starts.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

namespace pyxcfl {

// open(2) of path with O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC added to flags (and mode, where
// flags hold O_CREAT). A link under the name fails with ELOOP, whether or not its target
// exists. O_NONBLOCK does nothing to a regular file, except that an open which would wait for
// another process to give up its lease on the file fails at once: that open is made once more
// without it, and waits as a plain open does.
int OpenNoFollow(const char* path, int flags, mode_t mode = 0);

// Makes the file exclusively with mode, or opens the one already there as found; *made tells
// which. flags as for OpenNoFollow, without O_CREAT and O_EXCL. -1 with errno when neither
// works.
int MakeOrOpenNoFollow(const char* path, int flags, mode_t mode, bool* made);

// Whether a file that the library writes in place, or gives new permission bits, may be
// changed through this name: a regular file that no other name shares (a hard link planted
// under the name would carry the change to a file elsewhere). A file whose last name went
// while it was open reaches nothing else either.
inline bool IsSoleNameOfRegularFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink <= 1;
}

}  // namespace pyxcfl
