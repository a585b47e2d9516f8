#include "db_create.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "db_dump.h"
#include "db_image.h"
#include "db_records.h"

namespace kesta::dbtool {

namespace {

struct output {
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
};

bool write_file(const output& out) {
  std::ofstream stream(out.path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(out.bytes.data()),
               static_cast<std::streamsize>(out.bytes.size()));
  stream.close();
  return static_cast<bool>(stream);
}

}  // namespace

void create_database(const std::string& json_text, const std::string& out_path,
                     byte_order order, byte_order index_order) {
  nlohmann::json source;
  try {
    source = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    throw source_error(std::string("not valid JSON: ") + e.what());
  }
  db_source db = parse_source(source);
  records_source records = parse_records(source, db);
  prepare_records(db, records);

  // Everything is built before the first byte is written.
  std::filesystem::path path(out_path);
  std::vector<output> outputs;
  outputs.push_back({path, build_image(db)});
  write_records(outputs.back().bytes, db, records);
  database_to_order(outputs.back().bytes, order);
  if (db.upasswd) outputs.push_back({path.parent_path() / "upasswd", upasswd_bytes(*db.upasswd)});
  if (db.field_idx)
    outputs.push_back({path.parent_path() / "field.idx", field_idx_bytes(*db.field_idx)});
  if (db.field_idx) field_idx_to_order(outputs.back().bytes, index_order);

  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (write_file(outputs[i])) continue;
    std::error_code ignored;
    for (std::size_t j = 0; j <= i; ++j) std::filesystem::remove(outputs[j].path, ignored);
    throw source_error("cannot write " + outputs[i].path.string());
  }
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
