#include "dump/kept_companions.h"

#include <cerrno>
#include <set>

#include "format/layout.h"
#include "format/upasswd_record.h"
#include "platform/host_names.h"
#include "read/db_file.h"
#include "read/upasswd_file.h"

namespace kesta::dbtool {

namespace {

constexpr int FIELD_IDX_HEADER = 12;   // six int16: w0 to w5
// Larger lists are no index list of this system; they are not read.
constexpr std::int64_t FIELD_IDX_LIMIT = std::int64_t{1} << 20;

// The fields that field.idx at `path` indexes (each btmapp entry that leads
// to a descriptor word), as byteflip reads them; none when there is no such
// file or it cannot be read whole.
std::set<long> indexed_fields(const std::string& path) {
  std::set<long> fields;
  db_file file;
  std::string reason;
  host_file_status status;
  if (host_native_status(path.c_str(), &status) != 0 || status.type != host_file_type::plain) return fields;
  if (status.size > FIELD_IDX_LIMIT || !file.open(path, reason)) return fields;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
  if (file.read_at(0, bytes.data(), bytes.size()) < bytes.size() || bytes.size() < FIELD_IDX_HEADER) return fields;
  std::int16_t w[6];
  for (int i = 0; i < 6; ++i) w[i] = get_int16(bytes.data() + 2 * i);
  if (w[0] == 0 || w[1] < 0 || w[2] < 0) return fields;
  auto word = [&](std::int64_t i) -> std::int64_t {
    std::int64_t at = FIELD_IDX_HEADER + 2 * i;
    return at + 2 <= static_cast<std::int64_t>(bytes.size()) ? get_int16(bytes.data() + at) : -1;
  };
  for (std::int64_t i = 1; i <= w[2]; ++i) {
    std::int64_t v = word(w[1] + i);
    if (v < 0 || v + 1 >= w[1]) continue;
    std::int64_t f = word(v + 1);
    if (f < 0) f = -f;
    if (f >= 1) fields.insert(static_cast<long>(f));
  }
  return fields;
}

// The fields that upasswd at `path` sets a password on.
std::set<long> protected_field_numbers(const std::string& path) {
  std::set<long> fields;
  (void)read_upasswd(path, [&](std::int64_t, std::int64_t, const std::uint8_t* record) {
    if (upasswd_sets_password(record)) fields.insert(upasswd_field(record));
  });
  return fields;
}

// "field 1 (NAME)", "fields 1 (NAME), 7 (none in the new database)".
std::string named_fields(const std::set<long>& numbers, const db_source& db) {
  std::string list;
  for (long f : numbers) {
    list += list.empty() ? "" : ", ";
    list += std::to_string(f);
    list += f >= 1 && f <= static_cast<long>(db.fields.size())
                ? " (" + text_from_bytes(db.fields[static_cast<std::size_t>(f - 1)].name) + ")"
                : " (no field of the new database)";
  }
  return (numbers.size() == 1 ? "field " : "fields ") + list;
}

}  // namespace

std::vector<std::string> kept_companion_warnings(const std::string& database, const db_source& db) {
  std::vector<std::string> warnings;
  std::string folder = host_native_folder(database);
  if (!db.upasswd) {
    std::string path = host_native_join(folder, "upasswd");
    std::set<long> fields = protected_field_numbers(path);
    if (!fields.empty())
      warnings.push_back(path + " is kept from before and now protects " + named_fields(fields, db) +
                         " of the new database; if that is not meant, remove it (rm " + path + ")");
  }
  if (!db.field_idx) {
    std::string path = host_native_join(folder, "field.idx");
    std::set<long> fields = indexed_fields(path);
    if (!fields.empty())
      warnings.push_back(path + " is kept from before and now indexes " + named_fields(fields, db) +
                         " of the new database; if that is not meant, remove it (rm " + path + ")");
  }
  return warnings;
}

}  // namespace kesta::dbtool
