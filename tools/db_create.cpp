/*
 * Turns JSON text into database files and back. Building runs through parse_json and build_files,
 * which keep everything in memory; create_database then hands the finished set to replace_files.
 * dump_database goes the other way, and sends its own result through the same parse and build, so
 * both directions accept the same sources.
 */
#include "db_create.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "db_dump.h"
#include "db_image.h"
#include "platform/host_files.h"

namespace kesta::dbtool {

namespace {

// The records are parsed against the finished db, so parse_source has to come first. Syntax errors
// become source_error, the one type callers catch.
db_source parse_json(const std::string& json_text, records_source& records) {
  nlohmann::json source;
  try {
    source = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    throw source_error(std::string("not valid JSON: ") + e.what());
  }
  db_source db = parse_source(source);
  records = parse_records(source, db);
  return db;
}

}  // namespace

std::vector<built_file> build_files(db_source& db, const records_source& records,
                                    const std::string& out_path, byte_order order,
                                    byte_order index_order) {
  prepare_records(db, records);
  std::filesystem::path path(out_path);
  std::vector<built_file> files;
  files.push_back({path, build_image(db)});
  write_records(files.back().bytes, db, records);
  // Converted only once the records are in, so that header, tables and records all pass through
  // one conversion.
  database_to_order(files.back().bytes, order);
  if (db.upasswd)
    files.push_back({path.parent_path() / "upasswd", upasswd_bytes(*db.upasswd), true});
  if (db.field_idx) {
    files.push_back({path.parent_path() / "field.idx", field_idx_bytes(*db.field_idx)});
    field_idx_to_order(files.back().bytes, index_order);
  }
  return files;
}

void create_database(const std::string& json_text, const std::string& out_path,
                     byte_order order, byte_order index_order) {
  records_source records;
  db_source db = parse_json(json_text, records);
  // Everything is built before the first byte is written.
  replace_files(build_files(db, records, out_path, order, index_order));
}

std::string read_file_text(const std::string& path) {
  // With the error code given, a missing path makes is_directory return false instead of throwing;
  // the open below then fails and supplies the reason.
  std::error_code failure;
  if (std::filesystem::is_directory(path, failure))
    throw source_error("cannot read " + path + ": it is a folder");
  int handle = host_open_native(path.c_str(), HOST_O_RDONLY | HOST_O_BINARY, 0);
  if (handle < 0) throw source_error("cannot read " + path + ": " + std::strerror(errno));
  std::string text;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    int got = host_read(handle, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) {
      // Kept before the close, which may change errno.
      int reason = errno;
      host_close(handle);
      throw source_error("cannot read " + path + ": " + std::strerror(reason));
    }
    // Zero is the end of the file; a short read just goes round again.
    if (got == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  host_close(handle);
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
    records_source records;
    db_source db = parse_json(dumped.dump(), records);
    // The result is dropped: only the exceptions matter, and nothing is written at `path`.
    build_files(db, records, path);
  } catch (const source_error& e) {
    throw source_error(path + " holds values that create would refuse, so no dump is printed: " +
                       e.what());
  }
  return dumped.dump(2) + "\n";
}

}  // namespace kesta::dbtool
