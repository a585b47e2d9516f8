// The date line of an error-log entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesta {

// Local time of `when` (seconds since 1970) as "Thu Jan 02 09:05:07 1986" and a line end: the
// day of month with a leading zero. At most size - 1 characters.
void format_log_date(std::int64_t when, char* buffer, std::size_t size);

}  // namespace kesta
