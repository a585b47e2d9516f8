#include "db_create.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// What create builds from a parsed source, before anything is written.
struct built_database {
  db_source db;
  std::vector<std::uint8_t> image;
};

built_database build_from(const nlohmann::json& source) {
  built_database built{parse_source(source), {}};
  records_source records = parse_records(source, built.db);
  prepare_records(built.db, records);
  built.image = build_image(built.db);
  write_records(built.image, built.db, records);
  return built;
}

bool write_file(const output& out) {
  std::ofstream stream(out.path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(out.bytes.data()),
               static_cast<std::streamsize>(out.bytes.size()));
  stream.close();
  return static_cast<bool>(stream);
}

}  // namespace

void create_database(const std::string& json_text, const std::string& out_path) {
  nlohmann::json source;
  try {
    source = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    throw source_error(std::string("not valid JSON: ") + e.what());
  }
  // Everything is built before the first byte is written.
  built_database built = build_from(source);
  const db_source& db = built.db;
  std::filesystem::path path(out_path);
  std::vector<output> outputs;
  outputs.push_back({path, std::move(built.image)});
  if (db.upasswd) outputs.push_back({path.parent_path() / "upasswd", upasswd_bytes(*db.upasswd)});
  if (db.field_idx)
    outputs.push_back({path.parent_path() / "field.idx", field_idx_bytes(*db.field_idx)});

  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (write_file(outputs[i])) continue;
    std::error_code ignored;
    for (std::size_t j = 0; j <= i; ++j) std::filesystem::remove(outputs[j].path, ignored);
    throw source_error("cannot write " + outputs[i].path.string());
  }
}

std::string read_file_text(const std::string& path) {
  std::error_code failure;
  if (std::filesystem::is_directory(path, failure))
    throw source_error("cannot read " + path + ": it is a folder");
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw source_error("cannot read " + path + ": " + std::strerror(errno));
  std::string text;
  char chunk[1 << 16];
  while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0)
    text.append(chunk, static_cast<std::size_t>(stream.gcount()));
  if (stream.bad()) throw source_error("cannot read " + path + ": a read failed");
  return text;
}

std::string dump_database(const std::string& path) {
  std::string text = read_file_text(path);
  std::vector<std::uint8_t> file(text.begin(), text.end());
  nlohmann::ordered_json dumped = dump_image(file);
  dump_records(file, dumped);
  // A dump is a source to build again: one that create would refuse is
  // refused here with create's reason.
  try {
    build_from(nlohmann::json::parse(dumped.dump()));
  } catch (const source_error& e) {
    throw source_error(path + " holds values that create would refuse, so no dump is printed: " +
                       e.what());
  }
  return dumped.dump(2) + "\n";
}

}  // namespace kesta::dbtool
