/*
 * Turns the JSON text of a database source into finished file contents and hands them to
 * replace_files in one call. parse_json gives the schema and the records, build_files lays them
 * out as byte buffers together with the optional companion files, and create_database runs the two
 * in that order. Faults in the source surface as source_error during these steps, while the files
 * on disk are still untouched.
 */
#include "build/db_create.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "build/db_image.h"
#include "build/replace_targets.h"
#include "build/whole_file.h"

namespace kesta::dbtool {

db_source parse_json(const std::string& json_text, records_source& records) {
  nlohmann::json source;
  try {
    source = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    throw source_error(std::string("not valid JSON: ") + e.what());
  }
  db_source db = parse_source(source);
  // The records are read against the schema, so db must be parsed first.
  records = parse_records(source, db);
  return db;
}

std::vector<built_file> build_files(db_source& db, const records_source& records,
                                    const std::string& out_path, byte_order order,
                                    byte_order index_order) {
  // Takes db by non-const reference and may change it, so it runs before anything is laid out from
  // db.
  prepare_records(db, records);
  std::string folder = host_native_folder(out_path);
  std::vector<built_file> files;
  bool no_records = records.hash_entries.empty() &&
                    std::all_of(records.types.begin(), records.types.end(),
                                [](const type_records& t) { return t.records.empty(); });
  // The short form skips database_to_order, so it serves the native order only.
  if (no_records && order == byte_order::native) {
    // Its hash table and extents are zeros: written, not held.
    files.push_back({out_path, {}});
    files.back().bytes = build_image_head(db, files.back().zeros);
  } else {
    files.push_back({out_path, build_image(db)});
    // The order matters: records go into the full-length native image, the numbers are then
    // converted, and the cut comes last because it refuses to drop bytes that are not zero.
    write_records(files.back().bytes, db, records);
    database_to_order(files.back().bytes, order);
    cut_to_length(files.back().bytes, db);
  }
  // The companions' names are the system's own.
  if (db.upasswd) {
    files.push_back({chosen_in(folder, "upasswd"), upasswd_bytes(*db.upasswd), true});
    files.back().chosen = true;
  }
  if (db.field_idx) {
    files.push_back({chosen_in(folder, "field.idx"), field_idx_bytes(*db.field_idx)});
    files.back().chosen = true;
    field_idx_to_order(files.back().bytes, index_order);
  }
  return files;
}

db_source create_database(const std::string& json_text, const std::string& out_path,
                          byte_order order, byte_order index_order) {
  records_source records;
  db_source db = parse_json(json_text, records);
  // Everything is built before the first byte is written.
  replace_files(build_files(db, records, out_path, order, index_order));
  return db;
}

std::string read_file_text(const std::string& path, std::uintmax_t limit) {
  std::string text, fault;
  if (!read_whole_file(path, limit, text, fault)) throw source_error("cannot read " + path + ": " + fault);
  return text;
}

}  // namespace kesta::dbtool
