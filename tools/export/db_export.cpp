// Export: the layout read without trust, the records walked in pieces, each
// row written as soon as it is made.
#include "export/db_export.h"

#include <algorithm>
#include <vector>

#include "read/db_file.h"
#include "read/db_layout.h"
#include "build/db_source.h"
#include "build/replace_marker.h"
#include "export/export_values.h"
#include "platform/host_native_files.h"
#include "read/record_walk.h"
#include "read/upasswd_file.h"
#include "format/upasswd_record.h"

namespace kesta::dbtool {

namespace {

constexpr std::size_t FLUSH_BYTES = 1 << 20;
constexpr std::int64_t PROGRESS_RECORDS = 1 << 16;

struct column {
  int field;
  std::string name;
};

// Fields protected against reading by the password file beside the
// database, as the dictionary open reads it. A file that is there but cannot
// be read fails closed: nothing is exported.
std::vector<bool> protected_fields(const std::string& path, int nfld) {
  std::vector<bool> protect(static_cast<std::size_t>(nfld) + 1, false);
  std::string upasswd = host_native_join(host_native_folder(path), "upasswd");
  upasswd_read read = read_upasswd(upasswd, [&](std::int64_t, std::int64_t, const std::uint8_t* record) {
    long n = upasswd_field(record);
    if (upasswd_sets_password(record) && n <= nfld) protect[static_cast<std::size_t>(n)] = true;
  });
  if (read.state == upasswd_read::unreadable)
    throw source_error("cannot read " + upasswd + ": " + read.reason +
                       "; the fields it protects are not known, so nothing is exported (--all exports every field)");
  return protect;
}

class exporter {
 public:
  exporter(db_file& file, const db_layout& layout, const export_options& options, std::FILE* out)
      : file_(file), l_(layout), options_(options), out_(out) {}

  void run(const std::vector<int>& types, const std::vector<bool>& hidden) {
    for (int r : types) total_ += allocated_records(l_, r);
    if (options_.format == export_format::json) buffer_ += "{\"record_types\": [";
    bool first_type = true;
    for (int r : types) {
      std::vector<column> columns;
      for (int f = 1; f <= l_.h.NFLD; ++f) {
        if (l_.fields[static_cast<std::size_t>(f)].record_type != r || hidden[static_cast<std::size_t>(f)]) continue;
        const std::string& name = l_.field_names[static_cast<std::size_t>(f)];
        columns.push_back({f, name.empty() ? "field " + std::to_string(f) : name});
      }
      begin_type(r, columns, first_type);
      first_type = false;
      rows(r, columns);
      end_type();
    }
    if (options_.format == export_format::json) buffer_ += "\n]}\n";
    flush();
    if (options_.progress) options_.progress(total_, total_);
  }

 private:
  void begin_type(int r, const std::vector<column>& columns, bool first) {
    first_row_ = true;
    if (options_.format == export_format::csv) {
      if (!first) buffer_ += "\r\n";
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) buffer_ += ',';
        append_name(columns[i].name);
      }
      buffer_ += "\r\n";
      return;
    }
    buffer_ += first ? "\n" : ",\n";
    buffer_ += " {\"number\": " + std::to_string(r) + ", \"name\": ";
    append_name(l_.record_names[static_cast<std::size_t>(r)]);
    buffer_ += ", \"text\": ";
    append_name(l_.record_texts[static_cast<std::size_t>(r)]);
    buffer_ += ",\n  \"columns\": [";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) buffer_ += ", ";
      append_name(columns[i].name);
    }
    buffer_ += "],\n  \"rows\": [";
  }

  // Names are stored bytes, like texts.
  void append_name(const std::string& bytes) {
    append_text(buffer_, options_.format, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }

  void end_type() {
    if (options_.format == export_format::json) buffer_ += first_row_ ? "]}" : "\n  ]}";
  }

  void rows(int r, const std::vector<column>& columns) {
    const record_descriptor& d = l_.descriptors[static_cast<std::size_t>(r)];
    std::int64_t allocated = allocated_records(l_, r);
    std::int64_t record_words = l_.record_length[static_cast<std::size_t>(r)];
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      std::int64_t first = k * static_cast<std::int64_t>(d.per_extent) + 1;
      std::int64_t last = std::min<std::int64_t>(first + d.per_extent - 1, allocated);
      if (first > last) break;
      walk_extent(file_, l_, r, first, last, [&](std::int64_t, const std::uint8_t* bytes, std::int64_t) {
        if (++done_ % PROGRESS_RECORDS == 0 && options_.progress) options_.progress(done_, total_);
        if (get_int16(bytes) <= 0) return;
        row(bytes, record_words, columns);
      });
    }
  }

  void row(const std::uint8_t* bytes, std::int64_t record_words, const std::vector<column>& columns) {
    bool csv = options_.format == export_format::csv;
    buffer_ += csv ? "" : first_row_ ? "\n   [" : ",\n   [";
    first_row_ = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) buffer_ += csv ? "," : ", ";
      const field_entry& e = l_.fields[static_cast<std::size_t>(columns[i].field)];
      int size = field_storage_size(e.type_code, e.length);
      if (size >= 1 && e.word_offset >= 1 && e.word_offset + (size + 1) / 2 - 1 <= record_words)
        append_field(buffer_, options_.format, e.type_code, bytes + 2 * (e.word_offset - 1), size);
      else
        append_empty(buffer_, options_.format);
    }
    buffer_ += csv ? "\r\n" : "]";
    if (buffer_.size() >= FLUSH_BYTES) flush();
  }

  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size())
      throw source_error("cannot write the export");
    buffer_.clear();
  }

  db_file& file_;
  const db_layout& l_;
  const export_options& options_;
  std::FILE* out_;
  std::string buffer_;
  bool first_row_ = true;
  std::int64_t done_ = 0, total_ = 0;
};

}  // namespace

void export_database(const std::string& path, const export_options& options, std::FILE* out) {
  std::string unmended = mend_replaced_files(path);
  if (!unmended.empty()) throw source_error("cannot read " + path + ": " + unmended);
  db_file file;
  std::string reason;
  if (!file.open(path, reason)) throw source_error("cannot read " + path + ": " + reason);
  std::string first_problem;
  db_layout layout = read_layout(file, [&](const problem& p) {
    if (first_problem.empty()) first_problem = p.message;
  });
  if (file.failed()) throw source_error("cannot read " + path + ": " + file.failure());
  if (layout.level < db_layout::TEXTS)
    throw source_error(path + ": " + first_problem + (layout.foreign ? "" : " (dbtool check names every problem)"));

  std::vector<int> types;
  for (int r = 1; r <= layout.h.NREC; ++r)
    if (options.type.empty() || layout.record_names[static_cast<std::size_t>(r)] == bytes_from_text(options.type, "--type"))
      types.push_back(r);
  if (types.empty() && !options.type.empty())
    throw source_error(path + ": no record type is named \"" + options.type + "\"");

  std::vector<bool> hidden(static_cast<std::size_t>(layout.h.NFLD) + 1, false);
  if (!options.all) hidden = protected_fields(path, layout.h.NFLD);
  exporter(file, layout, options, out).run(types, hidden);
  if (std::fflush(out) != 0 || std::ferror(out)) throw source_error("cannot write the export");
  if (file.failed()) throw source_error("cannot read " + path + ": " + file.failure());
}

}  // namespace kesta::dbtool
