/*
 * Turns statement results into text on a stdio stream, as CSV, JSON or an aligned table. For each
 * result a writer expects begin, then the rows, then end; finish comes once, after the last
 * result. Text gathers in a buffer shared by base and derived classes and goes out in large
 * pieces, so a write error can surface from row or end as well as from finish. CSV and JSON share
 * a class that leaves quoting to the export's functions, while the table class holds back its
 * first rows to learn the widths.
 */
#include "sql/result_writers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "build/db_source.h"
#include "export/export_values.h"

namespace kesta::dbtool {

namespace {

// A threshold, not a cap: the buffer is tested after whole rows are added, so it can grow past
// this by a row, or by all the held rows of a table.
constexpr std::size_t FLUSH_BYTES = 1 << 20;
constexpr std::size_t TABLE_ROWS_MEASURED = 1000;   // rows held to find the widths

// Texts and blobs are pointed to, not copied, so the result must not outlive `v`. A real comes
// back looking like a null, which is why callers write reals themselves.
export_value as_export_value(const result_value& v) {
  export_value e;
  switch (v.kind) {
    case result_value::null: break;
    case result_value::integer:
      e.kind = export_value::integer;
      e.number = v.integer_value;
      break;
    case result_value::real: break;   // written from its digits
    case result_value::text:
    case result_value::blob:
      e.kind = v.kind == result_value::text ? export_value::text : export_value::bytes;
      e.at = reinterpret_cast<const std::uint8_t*>(v.bytes.data());
      e.size = v.bytes.size();
      break;
  }
  return e;
}

// Borrows the stream and never closes it. The destructor does not flush, so whatever is still in
// the buffer is lost unless finish is called.
class stream_writer : public result_writer {
 public:
  explicit stream_writer(std::FILE* out) : out_(out) {}

  void finish() override {
    flush();
    // fwrite may have filled only stdio's own buffer; an error such as a full disk can first show
    // here.
    if (std::fflush(out_) != 0) fail(errno);
  }

 protected:
  void flush() {
    // Cleared so that a short write cannot report a stale error from some earlier call; if errno
    // stays 0, fail reports EIO.
    errno = 0;
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size())
      fail(errno);
    buffer_.clear();
  }
  void maybe_flush() {
    if (buffer_.size() >= FLUSH_BYTES) flush();
  }
  [[noreturn]] static void fail(int error) {
    throw source_error(std::string("cannot write standard output: ") + std::strerror(error != 0 ? error : EIO));
  }

  std::FILE* out_;
  std::string buffer_;
};

class text_writer : public stream_writer {
 public:
  text_writer(std::FILE* out, export_format format) : stream_writer(out), format_(format) {}

  void begin(const std::vector<std::string>& columns) override {
    const bool csv = format_ == export_format::csv;
    buffer_ += csv ? "" : "{\"columns\": [";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) buffer_ += csv ? "," : ", ";
      append_text(buffer_, format_, utf8_as_is(), reinterpret_cast<const std::uint8_t*>(columns[i].data()),
                  columns[i].size());
    }
    buffer_ += csv ? "\r\n" : "],\n \"rows\": [";
    // One writer serves several statements, so each result starts without a leading comma again.
    first_row_ = true;
  }

  void row(const std::vector<result_value>& values) override {
    const bool csv = format_ == export_format::csv;
    if (!csv) buffer_ += first_row_ ? "\n  [" : ",\n  [";
    first_row_ = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) buffer_ += csv ? "," : ", ";
      if (values[i].kind == result_value::real) buffer_ += values[i].bytes;
      else append_value(buffer_, format_, utf8_as_is(), as_export_value(values[i]));
    }
    buffer_ += csv ? "\r\n" : "]";
    maybe_flush();
  }

  void end() override {
    // Without rows the JSON array closes on the same line, as []; otherwise its bracket gets a
    // line of its own. CSV needs no closing.
    if (format_ == export_format::json) buffer_ += first_row_ ? "]}\n" : "\n ]}\n";
    maybe_flush();
  }

 private:
  export_format format_;
  bool first_row_ = true;
};

// Characters, not bytes, make a column's width.
std::size_t width_of(const std::string& utf8) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: C3 A9 (é) counts 1 for C3 and
  // 0 for A9, so its width is 1.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Works in two phases. While measuring, rows are held and widen the columns; the 1000th row, or
// end if it comes sooner, prints the header and the held rows. After that the widths are fixed and
// rows are printed directly, so a wider value pushes the rest of its line to the right.
class aligned_writer : public stream_writer {
 public:
  using stream_writer::stream_writer;

  void begin(const std::vector<std::string>& columns) override {
    columns_ = columns;
    widths_.assign(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size(); ++i) widths_[i] = width_of(columns[i]);
    held_.clear();
    measuring_ = true;
  }

  void row(const std::vector<result_value>& values) override {
    std::vector<cell> cells;
    for (const result_value& v : values) cells.push_back(cell_of(v));
    if (!measuring_) {
      put_row(cells);
      maybe_flush();
      return;
    }
    for (std::size_t i = 0; i < cells.size() && i < widths_.size(); ++i)
      widths_[i] = std::max(widths_[i], width_of(cells[i].text));
    held_.push_back(std::move(cells));
    if (held_.size() >= TABLE_ROWS_MEASURED) start_rows();
  }

  void end() override {
    // A short or empty result never reached the row limit, so its header and rows are still
    // unprinted.
    if (measuring_) start_rows();
    maybe_flush();
  }

 private:
  struct cell {
    std::string text;
    bool number = false;
  };

  static cell cell_of(const result_value& v) {
    cell c;
    switch (v.kind) {
      case result_value::null: break;
      case result_value::integer: c.text = std::to_string(v.integer_value); c.number = true; break;
      case result_value::real: c.text = v.bytes; c.number = true; break;
      case result_value::text:
        // One row a line: line ends and tabs inside a text are shown as blanks.
        c.text = v.bytes;
        std::replace_if(c.text.begin(), c.text.end(), [](char ch) { return ch == '\n' || ch == '\r' || ch == '\t'; }, ' ');
        break;
      case result_value::blob: append_value(c.text, export_format::csv, utf8_as_is(), as_export_value(v)); break;
    }
    return c;
  }

  void start_rows() {
    measuring_ = false;
    std::vector<cell> header;
    for (const std::string& name : columns_) header.push_back({name, false});
    put_row(header);
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      if (i) buffer_ += "  ";
      buffer_.append(widths_[i], '-');
    }
    buffer_ += '\n';
    for (const std::vector<cell>& cells : held_) put_row(cells);
    held_.clear();
  }

  // With widths 5 and 3, the text "ab" and the number 7 give "ab", 3 blanks of padding, 2 between
  // columns, 2 more, then "7". Blanks at the line's end are dropped, such as those before a final
  // NULL.
  void put_row(const std::vector<cell>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i) line += "  ";
      std::size_t width = i < widths_.size() ? widths_[i] : 0, used = width_of(cells[i].text);
      // The test keeps the unsigned subtraction from wrapping when a cell is wider than its
      // column.
      std::size_t pad = width > used ? width - used : 0;
      if (cells[i].number) line.append(pad, ' ');
      line += cells[i].text;
      if (!cells[i].number && i + 1 < cells.size()) line.append(pad, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    buffer_ += line + '\n';
  }

  std::vector<std::string> columns_;
  std::vector<std::size_t> widths_;
  std::vector<std::vector<cell>> held_;
  bool measuring_ = true;
};

}  // namespace

std::unique_ptr<result_writer> make_result_writer(result_format format, std::FILE* out) {
  switch (format) {
    case result_format::json: return std::make_unique<text_writer>(out, export_format::json);
    case result_format::table: return std::make_unique<aligned_writer>(out);
    default: return std::make_unique<text_writer>(out, export_format::csv);
  }
}

}  // namespace kesta::dbtool
