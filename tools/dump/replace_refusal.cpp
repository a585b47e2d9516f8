/*
 * Two checks on a target path before a database is written there: one compares the last part of
 * its text with reserved names, the other opens the file and counts its records. Both return an
 * empty string for no objection.
 */
#include "dump/replace_refusal.h"

#include "dump/db_record_count.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

std::string reserved_name(const std::string& path, std::initializer_list<const char*> names) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Only the path's side was lowered, so `names` must be in lower case: "/db/UPASSWD" gives
  // "upasswd".
  for (const char* reserved : names)
    if (name == reserved) return reserved;
  return {};
}

std::string records_refusal(const std::string& path, const std::string& shown, const std::string& writer,
                            const std::string& to_do, bool empty_file_too) {
  host_file_status status;   // a link stands for the file it points at
  if (host_native_status(path.c_str(), &status) != 0 || status.type != host_file_type::plain) return {};
  if (empty_file_too && status.size == 0) return {};
  long records = 0;
  try {
    records = records_in_use(path);   // a piece at a time: the old file may be 1 GiB
  } catch (const file_read_error& e) {
    return shown + " cannot be read (" + e.what() + "); " + writer + " replaces only a database it can read";
  } catch (const source_error& e) {
    // Only this refusal advises moving the file away: after a failed read it may still be a
    // database with records.
    return shown + " is not a database " + writer + " can read (" + e.what() + "); move it away to " + to_do;
  }
  if (records == 0) return {};
  return shown + " holds " + std::to_string(records) + (records == 1 ? " record" : " records") + "; " + writer +
         " replaces only a database without records";
}

}  // namespace kesta::dbtool
