// The keyboard poll, and the long-file-name switches that have nothing to switch on this platform.
#include <sys/select.h>
#include <unistd.h>

#include "pyxcfl/osservices.h"

extern "C" {

booln OSkbhit(void) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  struct timeval noWait = {0, 0};
  return select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &noWait) == 1 ? TRUE : FALSE;
}

s32 OSLongFileNamesEnable(void) { return SUPT_STATUS_SUCCESS; }

s32 OSLongFileNamesDisable(void) { return SUPT_STATUS_SUCCESS; }

}  // extern "C"
