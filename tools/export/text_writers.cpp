/*
 * Turns table shapes and rows into CSV, JSON or JSON lines text, gathers it in a buffer and hands
 * it on through the virtual put. The base class does the formatting; one subclass sends the pieces
 * to a stdio stream, the other to one file a table. A table is begun, given its rows and ended,
 * and finish comes after the last one, because closing text and the publishing of files wait for
 * it. Rows come as values or as raw record bytes, and both ways meet in put_row.
 */
#include "export/text_writers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "build/db_source.h"
#include "export/column_map.h"
#include "export/streamed_file.h"
#include "export/text_buffer.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

namespace {

// Compared with the buffer after a whole row, so a piece may be longer than this, but a row is not
// split between two pieces.
constexpr std::size_t FLUSH_BYTES = 1 << 20;
constexpr const char* UTF8_BOM = "\xef\xbb\xbf";

// Rows made into text and handed on a piece at a time.
class text_writer : public table_writer, public record_formatter {
 public:
  text_writer(const text_options& options, const host_code_page& page) : options_(options), page_(page) {}

  void begin_table(const table_shape& shape) override {
    first_row_ = true;
    switch (options_.format) {
      case export_format::csv:
        if (options_.bom) buffer_.append(UTF8_BOM);
        for (std::size_t i = 0; i < shape.columns.size(); ++i) {
          if (i) buffer_.append(",");
          append_name(shape.columns[i].name);
        }
        buffer_.append("\r\n");
        return;
      case export_format::jsonl:
        keys_.clear();
        keys_bytes_ = 0;
        for (std::size_t i = 0; i < shape.columns.size(); ++i) {
          // Columns ID and NAME give the keys {"ID": and , "NAME": here, so a row is keys and
          // values in turn, then one closing brace.
          std::string key = i ? ", " : "{";
          append_text(key, export_format::json, utf8_as_is(), reinterpret_cast<const std::uint8_t*>(shape.columns[i].name.data()),
                      shape.columns[i].name.size());
          keys_.push_back(key + ": ");
          keys_bytes_ += keys_.back().size();
        }
        return;
      default: break;
    }
    buffer_.append(first_table_ ? "\n" : ",\n");
    buffer_.append(" {\"number\": " + std::to_string(shape.number) + ", \"name\": ");
    append_name(shape.name);
    buffer_.append(", \"text\": ");
    append_name(shape.text);
    buffer_.append(",\n  \"columns\": [");
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
      if (i) buffer_.append(", ");
      append_name(shape.columns[i].name);
    }
    buffer_.append("],\n  \"rows\": [");
    first_table_ = false;
  }

  void row(const std::vector<export_value>& values) override {
    // The sum is needed before the first byte, since put_row asks for room once. keys_bytes_ stays
    // 0 for CSV and JSON, whose rows repeat no column names.
    std::size_t need = keys_bytes_ + 8;
    for (const export_value& v : values) need += value_text_limit(v);
    put_row(need, values.size(), [&](char* out, std::size_t i, export_format format) {
      return put_value(out, format, page_, values[i]);
    });
  }

  // The same straight from the record: no row of values is kept.
  void record(const std::vector<column_values::column_read>& reads, std::int64_t number,
              const std::uint8_t* bytes) override {
    if (&reads != limit_of_) {
      record_limit_ = keys_bytes_ + 8;
      // A 10-byte column counts 6 * 10 + 32 = 92 bytes, whatever the record holds: the sum depends
      // on the columns, not on the row.
      for (const column_values::column_read& r : reads) record_limit_ += 6 * static_cast<std::size_t>(r.size) + 32;
      limit_of_ = &reads;
    }
    put_row(record_limit_, reads.size(), [&](char* out, std::size_t i, export_format format) {
      return reads[i].visit(number, bytes, text_form{out, format, page_});
    });
  }

  // Formatted straight into the buffer, in room made for the row's worst
  // case (`need`), value i written by put(at, i, format).
  template <typename value_writer>
  void put_row(std::size_t need, std::size_t count, const value_writer& put) {
    // Nothing below checks the room left, so `need` has to cover separators and keys as well as
    // the values.
    char* out = buffer_.room(need);
    switch (options_.format) {
      case export_format::csv:
        for (std::size_t i = 0; i < count; ++i) {
          if (i) *out++ = ',';
          out = put(out, i, export_format::csv);
        }
        *out++ = '\r';
        *out++ = '\n';
        break;
      case export_format::jsonl:
        for (std::size_t i = 0; i < count; ++i) {
          out = put(std::copy(keys_[i].begin(), keys_[i].end(), out), i, export_format::json);
        }
        *out++ = '}';
        *out++ = '\n';
        break;
      default: {
        // The comma goes before a row, not after it, because it is not known here whether another
        // row follows.
        std::string_view lead = first_row_ ? "\n   [" : ",\n   [";
        out = std::copy(lead.begin(), lead.end(), out);
        for (std::size_t i = 0; i < count; ++i) {
          if (i) {
            *out++ = ',';
            *out++ = ' ';
          }
          out = put(out, i, export_format::json);
        }
        *out++ = ']';
      }
    }
    buffer_.done(out);
    first_row_ = false;
    if (buffer_.size() >= FLUSH_BYTES) flush();
  }

  void end_table() override {
    // first_row_ still set means that no row came, and the table closes as "rows": []}. CSV and
    // JSON lines need no closing text.
    if (options_.format == export_format::json) buffer_.append(first_row_ ? "]}" : "\n  ]}");
  }

 protected:
  void flush() {
    if (!buffer_.empty()) put(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  virtual void put(const char* bytes, std::size_t count) = 0;

  text_options options_;
  // Held by reference: the code page must outlive the writer.
  const host_code_page& page_;
  text_buffer buffer_;
  bool first_table_ = true, first_row_ = true;

 private:
  // Names are UTF-8 already, unlike the stored text of records, so they pass by the host code
  // page. JSON and JSON lines both take them as JSON strings.
  void append_name(const std::string& utf8) {
    std::string text;
    append_text(text, options_.format == export_format::csv ? export_format::csv : export_format::json,
                utf8_as_is(), reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
    buffer_.append(text);
  }

  std::vector<std::string> keys_;   // JSON lines: ", \"NAME\": " a column
  std::size_t keys_bytes_ = 0;
  const void* limit_of_ = nullptr;   // the reads whose worst case record_limit_ is
  std::size_t record_limit_ = 0;

};

class stream_text_writer : public text_writer {
 public:
  stream_text_writer(const text_options& options, const host_code_page& page, std::FILE* out)
      : text_writer(options, page), out_(out) {
    // Opened here and closed in finish, not with the first table, so that an export without tables
    // is still a whole JSON document.
    if (options_.format == export_format::json) buffer_.append("{\"record_types\": [");
  }

  void begin_table(const table_shape& shape) override {
    if (options_.format != export_format::json && !first_table_)
      throw source_error("CSV and JSON lines hold one table: a second record type cannot follow");
    text_writer::begin_table(shape);
    // The base class clears the flag for JSON alone; CSV and JSON lines need it cleared here for
    // the check above to stop a second table.
    first_table_ = false;
  }

  void finish() override {
    if (options_.format == export_format::json) buffer_.append("\n]}\n");
    flush();
    // Cleared so that an error number left by some earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    if (std::fflush(out_) != 0 || std::ferror(out_)) fail();
  }

 private:
  void put(const char* bytes, std::size_t count) override {
    errno = 0;
    if (std::fwrite(bytes, 1, count, out_) != count) fail();
  }

  // Said with the system's reason while it is known (a full disk, the file
  // size limit, a closed pipe).
  [[noreturn]] static void fail() {
    // errno is still 0 when just the stream's error flag tells of the failure; EIO then keeps the
    // message from giving "Success" as the reason.
    int error = errno != 0 ? errno : EIO;
    throw source_error(std::string("cannot write the export to standard output: ") + std::strerror(error));
  }

  std::FILE* out_;
};

class table_files_writer : public text_writer {
 public:
  table_files_writer(const text_options& options, const host_code_page& page, const std::string& folder,
                     const std::string& source)
      : text_writer(options, page), folder_(folder), source_(source), replace_(options.replace),
        names_(options.format == export_format::csv ? ".csv" : ".jsonl") {
    if (host_native_make_folder(folder_.c_str()) != 0)
      throw source_error("cannot make the folder " + folder_ + ": " + std::strerror(errno));
  }

  void begin_table(const table_shape& shape) override {
    std::string path = host_native_join(folder_, names_.next(shape.name, shape.number));
    // Asked before a file object is made for the path, so a refused table does not touch the
    // source.
    if (host_native_same_file(path.c_str(), source_.c_str()))
      throw source_error("cannot write " + path + ": it is " + source_ + ", the file exported");
    done_.push_back(std::make_unique<streamed_file>(path, replace_, true));
    text_writer::begin_table(shape);
  }

  void end_table() override {
    text_writer::end_table();
    // put writes to the newest file, so what is left in the buffer must go out before the next
    // table adds its own. finish does not flush either: rows of a table that was not ended would
    // be lost.
    flush();
  }

  // The tables are put in place together, once each one is whole and on
  // the disk: only a failing rename itself leaves those before it renamed.
  void finish() override {
    for (auto& file : done_) file->prepare();
    for (auto& file : done_) file->publish();
  }

 private:
  void put(const char* bytes, std::size_t count) override { done_.back()->write(bytes, count); }

  std::string folder_, source_;
  bool replace_;
  table_file_namer names_;
  std::vector<std::unique_ptr<streamed_file>> done_;
};

}  // namespace

// CUSTOMER with number 3 gives CUSTOMER.csv, and A/B with number 7 gives type-7.csv. A leading dot
// also leads to the number, as does one unfit byte anywhere in the name.
std::string table_file_name(const std::string& name, int number, const std::string& extension) {
  bool plain = !name.empty() && name[0] != '.';
  for (char c : name) {
    unsigned char b = static_cast<unsigned char>(c);
    if (!((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == '-' ||
          b == '.'))
      plain = false;
  }
  return (plain ? name : "type") + (plain ? "" : "-" + std::to_string(number)) + extension;
}

std::string table_file_namer::next(const std::string& name, int number) {
  std::string chosen = table_file_name(name, number, extension_);
  // The empty name asks for the numbered form: a second table called A, with number 5, becomes
  // type-5.csv.
  if (names_.count(chosen)) chosen = table_file_name("", number, extension_);
  // The insert both tests the name and claims it. A table may really be called type-5, so the
  // numbered form can be taken too; type-5-2.csv is tried next, then type-5-3.csv, until one is
  // free.
  for (int again = 2; !names_.insert(chosen).second; ++again)
    chosen = "type-" + std::to_string(number) + "-" + std::to_string(again) + extension_;
  return chosen;
}

std::unique_ptr<table_writer> stream_writer(const text_options& options, const host_code_page& page, std::FILE* out) {
  return std::make_unique<stream_text_writer>(options, page, out);
}

std::unique_ptr<table_writer> folder_writer(const text_options& options, const host_code_page& page,
                                            const std::string& folder, const std::string& source) {
  return std::make_unique<table_files_writer>(options, page, folder, source);
}

}  // namespace kesta::dbtool
