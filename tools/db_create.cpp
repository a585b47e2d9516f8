#include "db_create.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "db_dump.h"
#include "db_image.h"
#include "db_records.h"
#include "platform/host_files.h"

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

enum class written { whole, not_opened, failed };

// Through the host layer, like every file of the system, so that tests can
// fail any of its calls. A file that could not be opened was not touched.
written write_file(const output& out) {
  int handle = host_open_native(out.path.c_str(),
                                HOST_O_WRONLY | HOST_O_CREAT | HOST_O_TRUNC | HOST_O_BINARY,
                                HOST_S_IREAD | HOST_S_IWRITE);
  if (handle < 0) return written::not_opened;
  std::size_t done = 0;
  while (done < out.bytes.size()) {
    unsigned piece = static_cast<unsigned>(std::min<std::size_t>(out.bytes.size() - done, 1u << 20));
    int put = host_write(handle, out.bytes.data() + done, piece);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  bool closed = host_close(handle) == 0;
  return done == out.bytes.size() && closed ? written::whole : written::failed;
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
    written result = write_file(outputs[i]);
    if (result == written::whole) continue;
    int reason = errno;
    // What was written goes; a file that could not be opened is not ours,
    // nor is anything but a plain file (a device such as /dev/full).
    std::error_code ignored;
    std::size_t touched = result == written::failed ? i + 1 : i;
    for (std::size_t j = 0; j < touched; ++j)
      if (std::filesystem::is_regular_file(std::filesystem::symlink_status(outputs[j].path, ignored)))
        std::filesystem::remove(outputs[j].path, ignored);
    throw source_error("cannot write " + outputs[i].path.string() + ": " + std::strerror(reason));
  }
}

std::string read_file_text(const std::string& path) {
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
      int reason = errno;
      host_close(handle);
      throw source_error("cannot read " + path + ": " + std::strerror(reason));
    }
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
    build_from(nlohmann::json::parse(dumped.dump()));
  } catch (const source_error& e) {
    throw source_error(path + " holds values that create would refuse, so no dump is printed: " +
                       e.what());
  }
  return dumped.dump(2) + "\n";
}

}  // namespace kesta::dbtool
