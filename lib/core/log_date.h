// The date line of an error-log entry.
#pragma once

#include <cstddef>
#include <ctime>

namespace kesta {

// Local time of `when` as "Thu Jan 02 09:05:07 1986" and a line end: the
// day of month with a leading zero. At most size - 1 characters.
void format_log_date(std::time_t when, char* buffer, std::size_t size);

}  // namespace kesta
