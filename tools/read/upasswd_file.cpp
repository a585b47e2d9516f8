#include "read/upasswd_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "format/upasswd_record.h"
#include "read/db_file.h"

namespace kesta::dbtool {

upasswd_read read_upasswd(const std::string& path,
                          const std::function<void(std::int64_t, std::int64_t, const std::uint8_t*)>& visit) {
  upasswd_read result;
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return result;
  result.state = upasswd_read::unreadable;
  db_file file;
  if (!file.open(path, result.reason)) return result;
  result.size = file.size();
  std::uint8_t record[UPASSWD_RECORD];
  std::int64_t number = 0;
  for (std::int64_t at = 0; at + UPASSWD_RECORD <= file.size(); at += UPASSWD_RECORD) {
    if (file.read_at(at, record, UPASSWD_RECORD) < UPASSWD_RECORD) break;
    visit(++number, at, record);
  }
  if (file.failed()) {
    result.reason = file.failure();
    return result;
  }
  result.state = upasswd_read::whole;
  return result;
}

}  // namespace kesta::dbtool
