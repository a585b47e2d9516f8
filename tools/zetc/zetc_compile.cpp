// Compiling fields.zet: errors to the error file, the database through the
// builder's writer.
#include "zetc_compile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "db_create.h"
#include "db_record_count.h"
#include "dict/db_open.h"
#include "platform/host_files.h"
#include "zet_source.h"

namespace kesta::zetc {

namespace {

namespace fs = std::filesystem;
using dbtool::zet_error;

constexpr std::uintmax_t SOURCE_LIMIT = 4u << 20;      // a schema is far smaller
constexpr std::uintmax_t DATABASE_LIMIT = 1u << 30;   // the builder's own bound

std::string reason(int error) { return std::strerror(error); }

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

// The whole file, or an error text.
bool read_file(const fs::path& path, std::uintmax_t limit, std::string& bytes, std::string& fault) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    fault = "it is a folder";
    return false;
  }
  int handle = host_open_native(path.c_str(), HOST_O_RDONLY | HOST_O_BINARY, 0);
  if (handle < 0) {
    fault = reason(errno);
    return false;
  }
  bytes.clear();
  std::vector<char> chunk(1 << 16);
  for (;;) {
    int got = host_read(handle, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) fault = reason(errno);
    else if (bytes.size() + static_cast<std::size_t>(got) > limit)
      fault = "it is larger than " + std::to_string(limit >> 20) + " MiB";
    if (got <= 0 || !fault.empty()) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
  host_close(handle);
  return fault.empty();
}

// Why the database at `path` may not be replaced, or empty when it may.
std::string replace_refusal(const fs::path& path, const std::string& name) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);   // a link stands for the file it points at
  if (ec || status.type() == fs::file_type::not_found) return {};
  if (status.type() != fs::file_type::regular)
    return name + " is not a plain file; zetc replaces only a database file";
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
    return name + " is read-only; zetc leaves it as it is";
  std::string bytes, fault;
  if (!read_file(path, DATABASE_LIMIT, bytes, fault))
    return name + " cannot be read (" + fault + "); zetc replaces only a database it can read";
  if (bytes.empty()) return {};
  long records = 0;
  try {
    records = dbtool::records_in_use(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  } catch (const dbtool::source_error& e) {
    return name + " is not a database zetc can read (" + e.what() +
           "); move it away to compile";
  }
  if (records == 0) return {};
  return name + " holds " + std::to_string(records) + (records == 1 ? " record" : " records") +
         "; zetc replaces only a database without records";
}

// The error file, emptied at the start; its lines go out at the close.
class error_file {
 public:
  explicit error_file(const std::string& path)
      : path_(path),
        handle_(host_open_native(path.c_str(), HOST_O_WRONLY | HOST_O_CREAT | HOST_O_TRUNC | HOST_O_BINARY,
                                 HOST_S_IREAD | HOST_S_IWRITE)) {
    if (handle_ < 0) fault_ = errno;
  }
  ~error_file() {
    if (handle_ >= 0) host_close(handle_);
  }
  error_file(const error_file&) = delete;
  error_file& operator=(const error_file&) = delete;

  bool opened() const { return handle_ >= 0; }
  void add(const std::string& line) { text_ += line + '\n'; }
  // Writes the lines and closes the file; false (with the message on
  // standard error) when what was written did not all get there.
  bool close() {
    int error = 0;
    std::size_t done = 0;
    while (error == 0 && done < text_.size()) {
      int put = host_write(handle_, text_.data() + done, static_cast<unsigned>(text_.size() - done));
      if (put <= 0) error = put < 0 ? errno : ENOSPC;
      else done += static_cast<std::size_t>(put);
    }
    if (host_close(handle_) != 0 && error == 0) error = errno;
    handle_ = -1;
    if (error == 0) return true;
    complain(error);
    return false;
  }
  void complain(int error) const {
    std::fprintf(stderr, "zetc: cannot write the error file %s: %s\n", path_.c_str(),
                 reason(error != 0 ? error : EIO).c_str());
  }
  int fault() const { return fault_; }

 private:
  std::string path_;
  int handle_;
  std::string text_;
  int fault_ = 0;
};

}  // namespace

std::string database_name() {
  char name[16] = "file.db";
  if (dbname_from_env(name) != 0) return "file.db";
  std::string chosen = name;
  // A plain file name: DBNAME must not lead the database out of the directory.
  if (chosen.find('/') != std::string::npos || chosen == "." || chosen == "..") return "file.db";
  return chosen;
}

int compile(const compile_request& request) {
  fs::path source(request.source);
  fs::path database = source.parent_path() / request.db_name;
  if (same_file(request.errors, source) || same_file(request.errors, database)) {
    std::fprintf(stderr, "zetc: the error file %s is the %s; nothing done\n", request.errors.c_str(),
                 same_file(request.errors, source) ? "source" : "database");
    return 1;
  }
  error_file errors(request.errors);
  if (!errors.opened()) {
    errors.complain(errors.fault());
    return 1;
  }
  auto fail = [&](int line, int column, const std::string& message) {
    errors.add(dbtool::zet_error_line(request.source, zet_error{line, column, message}));
    errors.close();
    return 1;
  };

  std::string text, fault;
  if (!read_file(source, SOURCE_LIMIT, text, fault)) return fail(1, 1, "cannot read the source: " + fault);
  dbtool::zet_result result = dbtool::read_zet(text);
  if (!result.errors.empty()) {
    for (const auto& e : result.errors) errors.add(dbtool::zet_error_line(request.source, e));
    errors.close();
    return 1;
  }

  std::string refusal = replace_refusal(database, request.db_name);
  if (!refusal.empty()) return fail(1, 1, refusal);
  try {
    std::vector<dbtool::built_file> files;
    try {
      files = dbtool::build_files(result.db, dbtool::records_source{}, database.string());
    } catch (const dbtool::source_error& e) {
      return fail(result.writer_line, result.writer_column, e.what());
    }
    dbtool::replace_files(files, request.before_rename);
  } catch (const dbtool::source_error& e) {
    return fail(1, 1, e.what());
  }
  return errors.close() ? 0 : 1;
}

}  // namespace kesta::zetc
