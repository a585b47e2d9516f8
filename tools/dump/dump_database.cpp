// A database file dumped as a source, as it is read: the schema from the
// front of the file, then each record type's records and the hash slots
// read through a window and written out one by one, so that the memory a
// dump takes does not grow with the file. Refused, before anything is
// written, when create would refuse the schema.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "build/db_create.h"
#include "build/db_image.h"
#include "build/db_records.h"
#include "build/replace_marker.h"
#include "dump/db_dump.h"
#include "platform/host_names.h"
#include "read/db_file.h"
#include "read/upasswd_file.h"

namespace kesta::dbtool {

namespace {

using nlohmann::ordered_json;

// The header, descriptors, schema tables and texts lie within this many
// bytes of the start whatever the counts say (the text area starts below
// byte 32768; 32767 names of 44 bytes and two blocks of 32767 follow).
constexpr std::size_t FRONT_LIMIT = std::size_t{2} << 20;
constexpr std::size_t WINDOW = std::size_t{1} << 20;
constexpr std::size_t OUT_PIECE = std::size_t{1} << 20;

const char RECORDS_MARK[] = "@records-of-type@";
const char HASH_MARK[] = "@hash-entries@";

// Reads of the file at positions through one window of WINDOW bytes.
class window_reader {
 public:
  window_reader(db_file& file, const std::string& path) : file_(file), path_(path) {}

  const std::uint8_t* read(std::int64_t at, std::size_t count) {
    if (start_ >= 0 && at >= start_ && at + static_cast<std::int64_t>(count) <= start_ + static_cast<std::int64_t>(have_))
      return window_.data() + (at - start_);
    window_.resize(std::max(count, WINDOW));
    have_ = file_.read_at(at, window_.data(), window_.size());
    start_ = at;
    if (have_ < count) {
      start_ = -1;
      throw source_error("cannot read " + path_ + ": " + (file_.failed() ? file_.failure() : "it ended early"));
    }
    return window_.data();
  }

 private:
  db_file& file_;
  const std::string& path_;
  std::vector<std::uint8_t> window_;
  std::int64_t start_ = -1;
  std::size_t have_ = 0;
};

// Text handed on in pieces of about OUT_PIECE bytes.
class piece_writer {
 public:
  explicit piece_writer(const std::function<void(const std::string&)>& out) : out_(out) {}
  void add(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= OUT_PIECE) flush();
  }
  void flush() {
    if (!buffer_.empty()) out_(buffer_);
    buffer_.clear();
  }

 private:
  const std::function<void(const std::string&)>& out_;
  std::string buffer_;
};

// An array of items written under the key of `mark_line`, each item indented
// as dump(2) indents it there; the line before waits in `held` until the
// first item shows the array is not empty (without items the key is left
// out, and so is the comma that announced it).
class array_writer {
 public:
  array_writer(piece_writer& w, std::string& held, const std::string& indent, const std::string& key)
      : w_(w), held_(held), indent_(indent), key_(key) {}
  // The indent of an item's lines.
  std::string item_indent() const { return indent_ + "  "; }
  // An item's text, each line begun with item_indent(), the last without a
  // line end.
  void item(const std::string& text) {
    if (count_++ == 0) {
      w_.add(held_ + "\n" + indent_ + "\"" + key_ + "\": [\n");
      held_.clear();
    } else {
      w_.add(",\n");
    }
    w_.add(text);
  }
  // Ends the array; `held` then is the last line written or waiting.
  void finish() {
    if (count_ == 0) {
      if (!held_.empty() && held_.back() == ',') held_.pop_back();
      return;
    }
    held_ = "\n" + indent_ + "]";   // after the last item, which ends without a line end
  }

 private:
  piece_writer& w_;
  std::string& held_;
  std::string indent_, key_;
  long long count_ = 0;
};

// A line of the schema's text that stands for an array to stream: its
// indent, key and what it names.
bool mark_of(const std::string& line, std::string& indent, std::string& key, std::string& what) {
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  for (const char* k : {"records", "hash_entries"}) {
    std::string prefix = "\"" + std::string(k) + "\": \"";
    if (line.compare(first, prefix.size(), prefix) != 0 || line.back() != '"') continue;
    std::string value = line.substr(first + prefix.size(), line.size() - first - prefix.size() - 1);
    if (value.rfind(RECORDS_MARK, 0) != 0 && value != HASH_MARK) continue;
    indent = line.substr(0, first);
    key = k;
    what = value;
    return true;
  }
  return false;
}

// The fields a dump without --all leaves out, and the warning that says so.
std::vector<bool> hidden_fields(const std::string& path, const ordered_json& dumped, const dump_options& options) {
  int nfld = static_cast<int>(dumped["fields"].size());
  if (options.all) return {};
  upasswd_protection found = fields_protected_beside(path, nfld);
  std::string upasswd = host_native_join(host_native_folder(path), "upasswd");
  if (found.read.state == upasswd_read::unreadable)
    throw source_error("cannot read " + upasswd + ": " + found.read.reason +
                       "; the fields it protects are not known, so nothing is dumped (--all dumps every field)");
  std::string named;
  for (int f = 1; f <= nfld; ++f)
    if (found.fields[static_cast<std::size_t>(f)])
      named += (named.empty() ? "" : ", ") + std::to_string(f) + " (" +
               dumped["fields"][static_cast<std::size_t>(f - 1)]["name"].get<std::string>() + ")";
  if (!named.empty() && options.warn)
    options.warn(upasswd + " protects field" + (named.find(',') == std::string::npos ? " " : "s ") + named +
                 ": their values are left out, so this dump cannot rebuild them (--all dumps a whole backup)");
  return found.fields;
}

}  // namespace

void dump_database_to(const std::string& path, const std::function<void(const std::string&)>& out,
                      const dump_options& options) {
  std::string unmended = mend_replaced_files(path);
  if (!unmended.empty()) throw source_error("cannot read " + path + ": " + unmended);
  host_file_status status;
  if (host_native_status(path.c_str(), &status) == 0 && status.type == host_file_type::folder)
    throw source_error("cannot read " + path + ": it is a folder");   // as create says of a source
  db_file file;
  std::string reason;
  if (!file.open(path, reason)) throw source_error("cannot read " + path + ": " + reason);
  std::vector<std::uint8_t> front(static_cast<std::size_t>(std::min<std::int64_t>(file.size(), FRONT_LIMIT)));
  if (file.read_at(0, front.data(), front.size()) < front.size())
    throw source_error("cannot read " + path + ": " + (file.failed() ? file.failure() : "it ended early"));
  ordered_json dumped = dump_image(front);
  // A dump is a source to build again: one whose schema create would refuse
  // is refused here with create's reason. The records are the file's own,
  // each in an extent of its type.
  // A file larger than the builder's 1 GiB is dumped all the same, for
  // reading; create says why it does not build it again.
  std::int64_t laid_out = 0;
  try {
    records_source records;
    db_source db = parse_json(dumped.dump(), records);
    prepare_records(db, records);
    check_image(db, false);
    laid_out = laid_out_size(db);
  } catch (const source_error& e) {
    throw source_error(path + " holds values that create would refuse, so no dump is printed: " + e.what());
  }
  note_file_length(dumped, laid_out, file.size());
  if (std::max(laid_out, file.size()) > FILE_SIZE_LIMIT && options.warn)
    options.warn(path + " is larger than the 1 GiB that create builds: this dump is for reading, and create "
                        "refuses it");

  std::vector<bool> hidden = hidden_fields(path, dumped, options);
  window_reader window(file, path);
  dump_reader read = [&](std::int64_t at, std::size_t count) { return window.read(at, count); };
  for (std::size_t r = 0; r < dumped["record_types"].size(); ++r)
    dumped["record_types"][r]["records"] = RECORDS_MARK + std::to_string(r + 1);
  dumped["hash_entries"] = HASH_MARK;
  std::string text = dumped.dump(2);

  piece_writer w(out);
  std::string held;   // the line last met, written once the next shows how it ends
  bool first = true;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? text.size() + 1 : end + 1;
    std::string indent, key, what;
    if (mark_of(line, indent, key, what)) {
      array_writer array(w, held, indent, key);
      auto item = [&](const std::string& text) { array.item(text); };
      if (what == HASH_MARK) {
        write_hash_entries(front, file.size(), read, array.item_indent(), item);
      } else {
        int r = std::stoi(what.substr(sizeof RECORDS_MARK - 1));
        write_type_records(front, dumped, file.size(), read, r, hidden, array.item_indent(), item);
      }
      array.finish();
      continue;
    }
    if (!first) w.add(held + "\n");
    first = false;
    held = line;
  }
  w.add(held + "\n");
  w.flush();
}

void note_file_length(ordered_json& dumped, std::int64_t laid_out, std::int64_t size) {
  if (size != laid_out) dumped["header"]["file_length"] = size;
}

std::string dump_database(const std::string& path, const dump_options& options) {
  std::string text;
  dump_database_to(path, [&](const std::string& piece) { text += piece; }, options);
  return text;
}

}  // namespace kesta::dbtool
