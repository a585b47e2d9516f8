// Written here rather than by ctime, whose day of month has no leading zero,
// and with fixed English names whatever the locale.
#include "core/log_date.h"

#include <cstdio>

#include "platform/host_clock.h"

namespace kesta {

void format_log_date(std::int64_t when, char* buffer, std::size_t size) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (buffer == nullptr || size == 0) return;
  host_local_time local = host_local_time_of(when);
  int day = local.weekday >= 0 && local.weekday < 7 ? local.weekday : 0;
  int month = local.month >= 0 && local.month < 12 ? local.month : 0;
  std::snprintf(buffer, size, "%s %s %02d %02d:%02d:%02d %d\n", days[day], months[month], local.day,
                local.hour, local.minute, local.second, local.year);
}

}  // namespace kesta
