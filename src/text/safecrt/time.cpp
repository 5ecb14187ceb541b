// Bounds-checked time conversion and formatting.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "pyxcfl/safecrt.h"

namespace pyxcfl {
namespace {

// asctime's fixed form: "Www Mmm dd hh:mm:ss yyyy\n" and the terminator.
constexpr std::size_t kTimeTextSize = 26;

bool InRange(int value, unsigned max) { return static_cast<unsigned>(value) <= max; }

constexpr char kDayNames[] = "SunMonTueWedThuFriSat";
constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

// The fields local time gives (a second of 60 included) and a year of four digits: the only
// ones the text is written for by hand.
bool CommonFields(const struct tm& tm) {
  return InRange(tm.tm_wday, 6) && InRange(tm.tm_mon, 11) && tm.tm_mday >= 1 &&
         InRange(tm.tm_mday, 31) && InRange(tm.tm_hour, 99) && InRange(tm.tm_min, 99) &&
         InRange(tm.tm_sec, 99) && tm.tm_year >= 1000 - 1900 && tm.tm_year <= 9999 - 1900;
}

void PutTwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

// asctime's "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n" for common fields, without the formatter's pass
// over its format: the event logs write this text with every record.
void WriteCommonAsctime(const struct tm& tm, char* out) {
  std::memcpy(out, kDayNames + 3 * tm.tm_wday, 3);
  out[3] = ' ';
  std::memcpy(out + 4, kMonthNames + 3 * tm.tm_mon, 3);
  out[7] = ' ';
  out[8] = tm.tm_mday < 10 ? ' ' : static_cast<char>('0' + tm.tm_mday / 10);
  out[9] = static_cast<char>('0' + tm.tm_mday % 10);
  out[10] = ' ';
  PutTwoDigits(out + 11, tm.tm_hour);
  out[13] = ':';
  PutTwoDigits(out + 14, tm.tm_min);
  out[16] = ':';
  PutTwoDigits(out + 17, tm.tm_sec);
  out[19] = ' ';
  const int year = tm.tm_year + 1900;
  PutTwoDigits(out + 20, year / 100);
  PutTwoDigits(out + 22, year % 100);
  out[24] = '\n';
  out[25] = '\0';
}

// asctime_r's text into dst, which holds kTimeTextSize bytes; anything uncommon goes to the C
// runtime, so that every tm gives its text exactly.
bool AsctimeText(const struct tm& tm, char* dst) {
  if (CommonFields(tm)) {
    WriteCommonAsctime(tm, dst);
    return true;
  }
  return asctime_r(&tm, dst) != nullptr;
}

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
  if (pyxcfl::AsctimeText(*pTm, dst)) return 0;
  dst[0] = '\0';
  return -1;
}

int ctime_s(char* dst, size_t dstSize, const time_t* pTime) {
  if (dst == nullptr || dstSize == 0) return EINVAL;
  dst[0] = '\0';
  if (dstSize < pyxcfl::kTimeTextSize || pTime == nullptr || *pTime < 0) return EINVAL;
  struct tm local;
  if (localtime_r(pTime, &local) != nullptr && pyxcfl::AsctimeText(local, dst)) return 0;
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
