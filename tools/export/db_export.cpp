// Export: the layout read without trust, the records walked in pieces, each
// row handed to the writer of the format as soon as it is made.
#include "export/db_export.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "build/db_source.h"
#include "build/replace_marker.h"
#include "export/dos_glyphs.h"
#include "export/sqlite_writer.h"
#include "export/streamed_file.h"
#include "export/text_writers.h"
#include "platform/host_names.h"
#include "read/record_walk.h"

namespace kesta::dbtool {

namespace {

// Both steps count records walked, in use or not. rows compares the quotient before and after a
// piece, so a call comes when a multiple is crossed, whatever the size of the piece, and once even
// if one piece crosses several.
constexpr std::int64_t PROGRESS_RECORDS = 1 << 16;
constexpr std::int64_t STOP_CHECK_RECORDS = 1 << 12;

// Formats whose stream holds one table.
bool one_table_a_stream(export_format f) { return f == export_format::csv || f == export_format::jsonl; }

// Counts the bytes of `bytes` that `page` leaves undefined; the first
// place found is `where`.
template <typename Where>
void count_undefined(const host_code_page& page, const std::uint8_t* bytes, std::size_t size,
                     undefined_bytes& found, const Where& where) {
  // `found` gathers over every call of an export, so only the call that takes the count from 0 may
  // name the place. `where` is a callable and not a string, so the text is built for that one
  // place and not for each value.
  std::int64_t before = found.count;
  for (std::size_t i = 0; i < size; ++i)
    if (!page.defined[bytes[i]]) ++found.count;
  if (before == 0 && found.count > 0) found.first = where();
}

template <typename Where>
void count_undefined(const host_code_page& page, const std::string& bytes, undefined_bytes& found,
                     const Where& where) {
  // The page's tables are indexed by byte value; a plain char of 0x80 or above may be negative,
  // hence the unsigned view of the string.
  count_undefined(page, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), found, where);
}

// The names and texts of the record types and fields exported.
void count_undefined_in_names(export_source& s) {
  const db_layout& l = s.layout;
  for (int r : s.types) {
    auto type = [r] { return "the name or text of record type " + std::to_string(r); };
    count_undefined(s.page, l.record_names[static_cast<std::size_t>(r)], s.undefined, type);
    count_undefined(s.page, l.record_texts[static_cast<std::size_t>(r)], s.undefined, type);
    for (int f = 1; f <= l.h.NFLD; ++f) {
      // Fields are numbered from 1, and `hidden` has an entry for each number. The name of a
      // hidden field is not written, so its undefined bytes must not fail the export.
      if (l.fields[static_cast<std::size_t>(f)].record_type != r || s.hidden[static_cast<std::size_t>(f)]) continue;
      count_undefined(s.page, l.field_names[static_cast<std::size_t>(f)], s.undefined,
                      [f] { return "the name of field " + std::to_string(f); });
    }
  }
}

// Drives the writer: start once with the shapes of all tables, then begin_table, the rows and
// end_table for each. It leaves finish to the caller, who first checks that the read succeeded. It
// keeps references, so source, options and writer must outlive it, and its counters run on, so one
// object serves one run.
class exporter {
 public:
  exporter(export_source& source, const export_options& options, table_writer& writer)
      : file_(source.file), l_(source.layout), page_(source.page), undefined_(source.undefined),
        options_(options), writer_(writer) {}

  void run(const std::vector<table_plan>& tables) {
    // The total is of allocated records, not of those in use, because rows adds every record
    // walked to done_.
    for (const table_plan& t : tables) total_ += allocated_records(l_, t.shape.number);
    // Built from all the tables before any row is made: a link in one table is checked against the
    // records in use of the type it names.
    column_values values(file_, l_, tables);
    std::vector<table_shape> shapes;
    for (const table_plan& t : tables) shapes.push_back(t.shape);
    writer_.start(shapes);
    for (const table_plan& t : tables) {
      const int r = t.shape.number;
      writer_.begin_table(t.shape);
      rows(t, values);
      writer_.end_table();
      records_past_next past = find_records_past_next(file_, l_, r);
      if (past.count > 0 && options_.warn)
        options_.warn(record_type_label(l_, r) + ": " + std::to_string(past.count) +
                      " record(s) in use from record " + std::to_string(past.lowest) +
                      " on lie at or past the next record number " +
                      std::to_string(l_.descriptors[static_cast<std::size_t>(r)].next_record) +
                      " and are not exported (dbtool check names them)");
    }
    // Inside rows a report comes only when a multiple of 65536 is crossed, so a small file would
    // otherwise give none and a larger one would seldom end at its total.
    if (options_.progress) options_.progress(total_, total_);
  }

 private:
  void rows(const table_plan& t, const column_values& columns) {
    const int r = t.shape.number;
    const record_descriptor& d = l_.descriptors[static_cast<std::size_t>(r)];
    std::int64_t allocated = allocated_records(l_, r);
    // The record length is kept in 16-bit words; twice that is the step in bytes from one record
    // to the next.
    const auto record_bytes = static_cast<std::size_t>(2 * l_.record_length[static_cast<std::size_t>(r)]);
    // One row of values, refilled for each record. Its texts and bytes point into the piece being
    // walked, so they hold only during the call that writes the row.
    std::vector<export_value> values(t.sources.size());
    // A writer of text takes the records as they are, without a row of values.
    // Not when the code page leaves bytes undefined: those are counted in the values.
    auto* direct = page_.all_defined ? dynamic_cast<record_formatter*>(&writer_) : nullptr;
    const std::vector<column_values::column_read>& reads = columns.reads(t);
    // Records are numbered from 1 across the extents. With 100 an extent and 250 allocated, the
    // rounds take 1 to 100, 101 to 200 and 201 to 250; the next would start at 301, past the end,
    // and stops the loop. With nothing allocated the first round stops at once.
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      std::int64_t first = k * static_cast<std::int64_t>(d.per_extent) + 1;
      std::int64_t last = std::min<std::int64_t>(first + d.per_extent - 1, allocated);
      if (first > last) break;
      walk_extent_pieces(file_, l_, r, first, last, [&](std::int64_t n, const std::uint8_t* bytes, std::size_t count) {
        // `bytes` advances in the loop header, so that skipping a record not in use still moves on
        // to the next one.
        for (std::size_t i = 0; i < count; ++i, bytes += record_bytes) {
          if (!record_in_use(bytes)) continue;
          if (direct != nullptr) {
            direct->record(reads, n + static_cast<std::int64_t>(i), bytes);
          } else {
            columns.fill(t, n + static_cast<std::int64_t>(i), bytes, values);
            // Looks at the values fill has just made, so it has to follow it.
            if (!page_.all_defined) count_in_row(t, n + static_cast<std::int64_t>(i), values);
            writer_.row(values);
          }
        }
        // Walking from 4000 to 4500 takes the quotient by 4096 from 0 to 1 and calls between_rows
        // once; from 4500 to 5000 it stays 1 and nothing is called.
        std::int64_t before = done_;
        done_ += static_cast<std::int64_t>(count);
        if (options_.between_rows && done_ / STOP_CHECK_RECORDS != before / STOP_CHECK_RECORDS) options_.between_rows();
        if (options_.progress && done_ / PROGRESS_RECORDS != before / PROGRESS_RECORDS) options_.progress(done_, total_);
      });
    }
  }

  void count_in_row(const table_plan& t, std::int64_t n, const std::vector<export_value>& values) {
    for (std::size_t c = 0; c < values.size(); ++c) {
      // Only texts go through the code page; numbers and hex digits cannot meet an undefined byte.
      if (values[c].kind != export_value::text) continue;
      count_undefined(page_, values[c].at, values[c].size, undefined_, [&] {
        return "record " + std::to_string(n) + " of " + t.shape.name + ", field " + t.shape.columns[c].name;
      });
    }
  }

  db_file& file_;
  const db_layout& l_;
  const host_code_page& page_;
  undefined_bytes& undefined_;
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

// The order decides: a writer given in the options wins over any format, SQLite over a folder, and
// `out` is used only when none of these applies.
std::unique_ptr<table_writer> writer_for(const std::string& path, const export_options& options,
                                         const host_code_page& page, std::FILE* out) {
  if (options.writer) return options.writer(page);
  text_options text{options.format, options.bom, options.replace};
  if (options.format == export_format::sqlite) return sqlite_writer(page, options.output, options.replace);
  if (!options.output_dir.empty()) return folder_writer(text, page, options.output_dir, path);
  return stream_writer(text, page, out);
}

}  // namespace

void open_export_source(const std::string& path, const export_options& options, export_source& source) {
  std::string unmended = mend_replaced_files(path);
  if (!unmended.empty()) throw source_error("cannot read " + path + ": " + unmended);
  std::string reason;
  if (!host_load_code_page(options.encoding.c_str(), source.page, reason))
    throw source_error("--encoding " + options.encoding + ": " + reason);
  // Has to follow the loading of the page, whose entries it overwrites. It also works out
  // all_defined again, on which the counting and the direct path in rows depend.
  if (options.dos_glyphs) use_dos_glyphs(source.page);
  if (!source.file.open(path, reason)) throw source_error("cannot read " + path + ": " + reason);
  // A slip of the command line must not put a table over the database.
  if (!options.output.empty() &&
      host_native_same_file(path.c_str(), options.output.c_str()))
    throw source_error("cannot write " + options.output + ": it is " + path + ", the file exported");
  // read_layout may report many problems; the first is kept for the one-line message. Problems
  // alone do not stop the export, only a level below TEXTS does.
  std::string first_problem;
  source.layout = read_layout(source.file, [&](const problem& p) {
    if (first_problem.empty()) first_problem = p.message;
  });
  const db_layout& layout = source.layout;
  // Asked before the level, so that a failed read is reported as one and not as a damaged layout.
  if (source.file.failed()) throw source_error("cannot read " + path + ": " + source.file.failure());
  if (layout.level < db_layout::TEXTS)
    throw source_error(path + ": " + first_problem + (layout.foreign ? "" : " (dbtool check names every problem)"));

  // Names are compared as stored bytes. Every type that matches is taken, so a name borne by two
  // types gives two tables, which a single CSV or JSON lines stream then refuses.
  for (int r = 1; r <= layout.h.NREC; ++r)
    if (options.type.empty() || layout.record_names[static_cast<std::size_t>(r)] == bytes_from_text(options.type, "--type"))
      source.types.push_back(r);
  if (source.types.empty() && !options.type.empty())
    throw source_error(path + ": no record type is named \"" + options.type + "\"");
  // One CSV stream is one table: sqlite3 .import and spreadsheets read no
  // more, and lines of JSON objects of one shape are what readers of them expect.
  if (one_table_a_stream(options.format) && options.output_dir.empty() && !options.writer &&
      source.types.size() != 1) {
    const char* name = options.format == export_format::csv ? "CSV" : "JSON lines";
    throw source_error(path + (source.types.empty() ? " holds no record type" :
                                  " holds " + std::to_string(source.types.size()) + " record types (" +
                                  type_list(layout) + "); " + name +
                                  " holds one: name it with --type, or write one file each with --output-dir"));
  }
  // One entry more than there are fields, since they count from 1. With `all` the password file is
  // not consulted, so one that cannot be read does not stop such an export.
  source.hidden.assign(static_cast<std::size_t>(layout.h.NFLD) + 1, false);
  if (!options.all) source.hidden = protected_fields(path, layout.h.NFLD);
}

std::vector<table_plan> export_tables(const export_source& source) {
  return plan_tables(source.layout, source.types, source.hidden, source.page);
}

// A file of the user's in the way of a folder's table, found before any
// row is written.
void refuse_files_there(const std::string& path, const export_options& options, const export_source& source) {
  if (options.output_dir.empty() || options.writer) return;
  table_file_namer names(options.format == export_format::csv ? ".csv" : ".jsonl");
  // The names are drawn in the order of the types exported, one for each, from a single namer.
  for (int r : source.types) {
    std::string table =
        host_native_join(options.output_dir, names.next(source.layout.record_names[static_cast<std::size_t>(r)], r));
    // Tested before the `replace` option is looked at, so that option cannot let a table overwrite
    // the database being read.
    if (host_native_same_file(table.c_str(), path.c_str()))
      throw source_error("cannot write " + table + ": it is " + path + ", the file exported");
    if (std::string refusal = existing_output_refusal(table, options.replace); !refusal.empty())
      throw source_error(refusal);
  }
}

void export_database(const std::string& path, const export_options& options, std::FILE* out) {
  export_source source;
  open_export_source(path, options, source);
  refuse_files_there(path, options, source);
  // The names are counted before any row, so an undefined byte in a name is reported as the first
  // place even if records hold some too.
  if (!source.page.all_defined) count_undefined_in_names(source);
  // Owned here: if anything below throws, the writer is destroyed without finish having been
  // called.
  std::unique_ptr<table_writer> writer = writer_for(path, options, source.page, out);
  exporter(source, options, *writer).run(export_tables(source));
  // Nothing takes the output's name unless every record was read.
  if (source.file.failed()) throw source_error("cannot read " + path + ": " + source.file.failure());
  // ... and every byte had its character: U+FFFD only when asked for.
  if (source.undefined.count > 0) {
    // Reads, for example, "1 byte that CP437 does not define, the first in the name of field 3".
    // The whole export has been walked by now, so the count is complete even when it ends in a
    // refusal.
    std::string counted = std::to_string(source.undefined.count) + (source.undefined.count == 1 ? " byte" : " bytes") +
                          " that " + options.encoding + " does not define, the first in " + source.undefined.first;
    if (!options.replace_undefined)
      throw source_error(path + ": " + counted + "; name the code page its texts were written in with --encoding, " +
                         "or write U+FFFD for them with --replace-undefined");
    if (options.warn) options.warn(counted + ", written as U+FFFD");
  }
  // The last chance to stop: what this throws still comes before finish.
  if (options.between_rows) options.between_rows();
  writer->finish();
}

}  // namespace kesta::dbtool
