// Bounds-checked time conversion and formatting.
#include <cerrno>
#include <ctime>

#include "pyxcfl/safecrt.h"

namespace pyxcfl {
namespace {

// asctime's fixed form: "Www Mmm dd hh:mm:ss yyyy\n" and the terminator.
constexpr std::size_t kTimeTextSize = 26;

bool InRange(int value, unsigned max) { return static_cast<unsigned>(value) <= max; }

// Every field but the year is compared unsigned, so negative values fail too.
bool TmFieldsInRange(const struct tm& tm) {
  return InRange(tm.tm_sec, 59) && InRange(tm.tm_min, 59) && InRange(tm.tm_hour, 23) &&
         tm.tm_mday >= 1 && InRange(tm.tm_mday, 31) && InRange(tm.tm_mon, 11) &&
         tm.tm_year >= 0 && InRange(tm.tm_wday, 6) && InRange(tm.tm_yday, 365);
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

int localtime_s(struct tm* pTm, const time_t* pTime) {
  if (pTm == nullptr || pTime == nullptr) return EINVAL;
  return localtime_r(pTime, pTm) != nullptr ? 0 : -1;
}

int asctime_s(char* dst, size_t dstSize, const struct tm* pTm) {
  if (dst == nullptr || dstSize == 0) return EINVAL;
  dst[0] = '\0';
  if (dstSize < pyxcfl::kTimeTextSize || pTm == nullptr || !pyxcfl::TmFieldsInRange(*pTm)) {
    return EINVAL;
  }
  if (asctime_r(pTm, dst) != nullptr) return 0;
  dst[0] = '\0';
  return -1;
}

int ctime_s(char* dst, size_t dstSize, const time_t* pTime) {
  if (dst == nullptr || dstSize == 0) return EINVAL;
  dst[0] = '\0';
  if (dstSize < pyxcfl::kTimeTextSize || pTime == nullptr || *pTime < 0) return EINVAL;
  if (ctime_r(pTime, dst) != nullptr) return 0;
  dst[0] = '\0';
  return -1;
}

// tzset first, so that the value is the process's zone even before any local-time call.
int _get_timezone(long* pSeconds) {
  if (pSeconds == nullptr) return EINVAL;
  tzset();
  *pSeconds = timezone;
  return 0;
}

}  // extern "C"
