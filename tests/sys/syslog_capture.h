// System-log records as the system log receives them: a body runs in a child with a mount
// namespace of its own, whose /dev holds nothing but the test's datagram socket at /dev/log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pyxcfl/types.h"

namespace pyxcfl_test {

struct SysLogCapture {
  bool ran = false;  // the child made its private /dev/log and reported
  s32 status = 0;    // what the body returned
  std::vector<std::string> datagrams;
};

// Runs body in a child with a private /dev (a socket at /dev/log when withSocket). The system
// log sends each record before syslog returns, so all of them have come when body ends.
SysLogCapture CaptureSysLog(const std::function<s32()>& body, bool withSocket = true);

// A datagram of the C library's syslog: "<PRI>Mmm dd hh:mm:ss IDENT: TEXT".
struct SysLogRecord {
  int facility = -1;
  int priority = -1;
  std::string ident;
  std::string text;
};

SysLogRecord ParseSysLogDatagram(const std::string& datagram);

}  // namespace pyxcfl_test
