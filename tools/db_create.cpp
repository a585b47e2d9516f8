#include "db_create.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "db_dump.h"
#include "db_image.h"

namespace kesta::dbtool {

std::vector<built_file> build_files(db_source& db, const records_source& records,
                                    const std::string& out_path) {
  prepare_records(db, records);
  std::filesystem::path path(out_path);
  std::vector<built_file> files;
  files.push_back({path, build_image(db)});
  write_records(files.back().bytes, db, records);
  if (db.upasswd)
    files.push_back({path.parent_path() / "upasswd", upasswd_bytes(*db.upasswd), true});
  if (db.field_idx)
    files.push_back({path.parent_path() / "field.idx", field_idx_bytes(*db.field_idx)});
  return files;
}

void create_database(const std::string& json_text, const std::string& out_path) {
  nlohmann::json source;
  try {
    source = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    throw source_error(std::string("not valid JSON: ") + e.what());
  }
  db_source db = parse_source(source);
  records_source records = parse_records(source, db);
  // Everything is built before the first byte is written.
  replace_files(build_files(db, records, out_path));
}

std::string dump_database(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw source_error("cannot read " + path);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(stream)),
                                 std::istreambuf_iterator<char>());
  nlohmann::ordered_json dumped = dump_image(file);
  dump_records(file, dumped);
  return dumped.dump(2) + "\n";
}

}  // namespace kesta::dbtool
