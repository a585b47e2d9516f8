// Export: the layout read without trust, the records walked in pieces, each
// row handed to the writer of the format as soon as it is made.
#include "export/db_export.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "build/db_source.h"
#include "export/column_map.h"
#include "export/sqlite_writer.h"
#include "export/text_writers.h"
#include "read/db_file.h"
#include "read/db_layout.h"
#include "build/replace_marker.h"
#include "platform/host_names.h"
#include "read/record_walk.h"

namespace kesta::dbtool {

namespace {

constexpr std::int64_t PROGRESS_RECORDS = 1 << 16;

class exporter {
 public:
  exporter(db_file& file, const db_layout& layout, const export_options& options, table_writer& writer)
      : file_(file), l_(layout), options_(options), writer_(writer) {}

  void run(const std::vector<int>& types, const std::vector<bool>& hidden) {
    for (int r : types) total_ += allocated_records(l_, r);
    for (int r : types) {
      table_plan plan = plan_of(l_, r, hidden, options_.format == export_format::sqlite);
      writer_.begin_table(plan.shape);
      rows(r, plan.sources);
      writer_.end_table();
      records_past_next past = find_records_past_next(file_, l_, r);
      if (past.count > 0 && options_.warn)
        options_.warn(record_type_label(l_, r) + ": " + std::to_string(past.count) +
                      " record(s) in use from record " + std::to_string(past.lowest) +
                      " on lie at or past the next record number " +
                      std::to_string(l_.descriptors[static_cast<std::size_t>(r)].next_record) +
                      " and are not exported (dbtool check names them)");
    }
    if (options_.progress) options_.progress(total_, total_);
  }

 private:
  void rows(int r, const std::vector<column_source>& sources) {
    const record_descriptor& d = l_.descriptors[static_cast<std::size_t>(r)];
    std::int64_t allocated = allocated_records(l_, r);
    std::int64_t record_words = l_.record_length[static_cast<std::size_t>(r)];
    std::vector<export_value> values(sources.size());
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      std::int64_t first = k * static_cast<std::int64_t>(d.per_extent) + 1;
      std::int64_t last = std::min<std::int64_t>(first + d.per_extent - 1, allocated);
      if (first > last) break;
      walk_extent(file_, l_, r, first, last, [&](std::int64_t n, const std::uint8_t* bytes, std::int64_t) {
        if (++done_ % PROGRESS_RECORDS == 0 && options_.progress) options_.progress(done_, total_);
        if (!record_in_use(bytes)) return;
        for (std::size_t i = 0; i < sources.size(); ++i) values[i] = column_value(l_, sources[i], bytes, record_words);
        writer_.row(n, values);
      });
    }
  }

  db_file& file_;
  const db_layout& l_;
  const export_options& options_;
  table_writer& writer_;
  std::int64_t done_ = 0, total_ = 0;
};

std::string type_list(const db_layout& l) {
  std::string list;
  for (int r = 1; r <= l.h.NREC; ++r)
    list += (r > 1 ? ", " : "") + text_from_bytes(l.record_names[static_cast<std::size_t>(r)]);
  return list;
}

std::unique_ptr<table_writer> writer_for(const std::string& path, const export_options& options,
                                         const host_code_page& page, std::FILE* out) {
  if (options.format == export_format::sqlite) return sqlite_writer(page, options.output);
  if (!options.output_dir.empty()) return csv_folder_writer(page, options.output_dir, path);
  return stream_writer(options.format, page, out);
}

}  // namespace

void export_database(const std::string& path, const export_options& options, std::FILE* out) {
  host_code_page page;
  std::string unmended = mend_replaced_files(path);
  if (!unmended.empty()) throw source_error("cannot read " + path + ": " + unmended);
  std::string reason;
  if (!host_load_code_page(options.encoding.c_str(), page, reason))
    throw source_error("--encoding " + options.encoding + ": " + reason);
  db_file file;
  if (!file.open(path, reason)) throw source_error("cannot read " + path + ": " + reason);
  // A slip of the command line must not put a table over the database.
  if (options.format == export_format::sqlite && host_native_same_file(path.c_str(), options.output.c_str()))
    throw source_error("cannot write " + options.output + ": it is " + path + ", the file exported");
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
  // One CSV stream is one table: sqlite3 .import and spreadsheets read no more.
  if (options.format == export_format::csv && options.output_dir.empty() && types.size() != 1)
    throw source_error(path + (types.empty() ? " holds no record type" :
                                  " holds " + std::to_string(types.size()) + " record types (" + type_list(layout) +
                                  "); CSV holds one: name it with --type, or write one file each with --output-dir"));

  std::vector<bool> hidden(static_cast<std::size_t>(layout.h.NFLD) + 1, false);
  if (!options.all) hidden = protected_fields(path, layout.h.NFLD);
  std::unique_ptr<table_writer> writer = writer_for(path, options, page, out);
  exporter(file, layout, options, *writer).run(types, hidden);
  // Nothing takes the output's name unless every record was read.
  if (file.failed()) throw source_error("cannot read " + path + ": " + file.failure());
  writer->finish();
}

}  // namespace kesta::dbtool
