/*
 * Resolves the asked name, then tells a missing file from one that cannot be read, and passes its
 * records to a visitor. The protection lookup uses this to mark fields, so its marks can be
 * trusted as complete only when the state is whole.
 */
#include "read/upasswd_file.h"

#include <cerrno>
#include <cstring>

#include "format/upasswd_record.h"
#include "platform/host_chosen_names.h"
#include "platform/host_names.h"
#include "read/db_file.h"

namespace kesta::dbtool {

upasswd_read read_upasswd(const std::string& asked,
                          const std::function<void(std::int64_t, std::int64_t, const std::uint8_t*)>& visit) {
  upasswd_read result;
  // The system's own name: UPASSWD from a DOS disk is the one, when it is
  // the only name that differs from it in case.
  std::string path = host_find_chosen(asked);
  if (path.empty()) {
    result.state = upasswd_read::unreadable;
    result.reason = host_chosen_refusal_text(errno);
    return result;
  }
  host_file_status status;
  // A link whose target is gone is not missing: it goes on to the open and ends as unreadable.
  if (host_native_status(path.c_str(), &status) != 0 && errno == ENOENT && !host_native_is_link(path.c_str()))
    return result;
  result.state = upasswd_read::unreadable;
  db_file file;
  if (!file.open(path, result.reason)) return result;
  result.size = file.size();
  std::uint8_t record[UPASSWD_RECORD];
  std::int64_t number = 0;
  // A trailing part record is ignored: 110 bytes give two 51-byte records.
  for (std::int64_t at = 0; at + UPASSWD_RECORD <= file.size(); at += UPASSWD_RECORD) {
    if (file.read_at(at, record, UPASSWD_RECORD) < UPASSWD_RECORD) break;
    visit(++number, at, record);
  }
  // Records before the failure have already been visited.
  if (file.failed()) {
    result.reason = file.failure();
    return result;
  }
  result.state = upasswd_read::whole;
  return result;
}

upasswd_protection fields_protected_beside(const std::string& database, int nfld) {
  upasswd_protection result;
  // One extra entry lets field numbers index directly; entry 0 stays false.
  result.fields.assign(static_cast<std::size_t>(nfld < 0 ? 0 : nfld) + 1, false);
  std::string upasswd = host_native_join(host_native_folder(database), "upasswd");
  result.read = read_upasswd(upasswd, [&](std::int64_t, std::int64_t, const std::uint8_t* record) {
    long n = upasswd_field(record);
    if (upasswd_sets_password(record) && n >= 1 && n <= nfld) result.fields[static_cast<std::size_t>(n)] = true;
  });
  return result;
}

}  // namespace kesta::dbtool
