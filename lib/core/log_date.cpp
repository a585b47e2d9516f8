// Written here rather than by ctime, whose day of month has no leading zero,
// and with fixed English names whatever the locale.
#include "core/log_date.h"

#include <cstdio>

namespace kesta {

void format_log_date(std::time_t when, char* buffer, std::size_t size) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (buffer == nullptr || size == 0) return;
  struct std::tm local{};
  std::tm* got = std::localtime(&when);
  if (got != nullptr) local = *got;
  int day = local.tm_wday >= 0 && local.tm_wday < 7 ? local.tm_wday : 0;
  int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
  std::snprintf(buffer, size, "%s %s %02d %02d:%02d:%02d %d\n", days[day], months[month],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
}

}  // namespace kesta
