// Formatting errors with the line they are found in.
#include "zet_lang/zet_report.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "zet_lang/utf8_glyph.h"
#include "zet_lang/zet_shown.h"
#include "zet_lang/zet_suggest.h"
#include "zet_lang/zet_tokens.h"

namespace kesta::dbtool {

namespace {

// A line of up to WINDOW bytes is shown whole; a longer one (a line of
// megabytes, say) shows WINDOW bytes around the column, marked with "..."
// where it is cut.
constexpr std::size_t BEFORE_COLUMN = 40;
constexpr std::size_t WINDOW = 100;

// What the excerpt shows for the bytes at line[at]: printable ASCII, the
// tab and a printable UTF-8 character as they are (the caret line repeats
// the tab, so that the caret stays under its byte), any other byte as the
// escape a text would use.
struct shown_unit {
  std::string text;
  std::size_t bytes = 1;
  int columns = 1;
};

shown_unit unit_at(std::string_view line, std::size_t at) {
  auto c = static_cast<unsigned char>(line[at]);
  if ((c >= 0x20 && c < 0x7F) || c == '\t') return {std::string(1, static_cast<char>(c)), 1, 1};
  if (utf8_glyph g = printable_utf8_at(line, at); g.bytes != 0)
    return {std::string(line.substr(at, g.bytes)), g.bytes, g.columns};
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", c);
  return {escape, 1, 4};
}

// A password statement, or what looks like a misspelt one: its line is
// never shown, as it holds the password.
bool secret_line(std::string_view line) {
  zet_line split = split_zet_line(std::string(line));
  if (split.tokens.empty() || split.tokens[0].quoted) return false;
  std::string first = split.tokens[0].text;
  for (char& c : first) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return first == "password" || !nearest_word(first, {"password"}).empty();
}

class source_lines {
 public:
  explicit source_lines(const std::string& text) : text_(text) {
    const std::string mark = "\xEF\xBB\xBF";   // passed over by the reader too
    std::size_t start = text_.compare(0, mark.size(), mark) == 0 ? mark.size() : 0;
    while (start < text_.size()) {
      std::size_t end = text_.find('\n', start);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = text_.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      start = end + 1;
    }
  }

  std::string excerpt(int number, int column, int length) const {
    if (number < 1 || static_cast<std::size_t>(number) > lines_.size()) return {};
    std::string_view line = lines_[static_cast<std::size_t>(number - 1)];
    if (secret_line(line)) return {};
    std::size_t col = std::min<std::size_t>(column > 0 ? static_cast<std::size_t>(column - 1) : 0, line.size());
    std::size_t from = 0, to = line.size();
    if (line.size() > WINDOW) {
      from = col > BEFORE_COLUMN ? std::min(col - BEFORE_COLUMN, line.size() - WINDOW) : 0;
      to = from + WINDOW;
    }
    std::size_t range_end = col + static_cast<std::size_t>(std::max(length, 1));
    std::string shown = from > 0 ? "..." : "", caret = from > 0 ? "   " : "";
    bool caret_placed = false;
    // From 3 bytes before the window: the first byte of a character that
    // the window's start cuts, which is then left out whole, as is one
    // that its end cuts.
    std::size_t i = from > 3 ? from - 3 : 0, shown_to = from;
    while (i < to) {
      shown_unit u = unit_at(line, i);
      std::size_t start = i;
      i += u.bytes;
      if (start < from || i > to) continue;
      shown_to = i;
      shown += u.text;
      if (i <= col) caret += u.text == "\t" ? u.text : std::string(static_cast<std::size_t>(u.columns), ' ');
      else if (!caret_placed) caret += '^' + std::string(static_cast<std::size_t>(std::max(u.columns - 1, 0)), '~');
      else if (start < range_end) caret += std::string(static_cast<std::size_t>(u.columns), '~');
      caret_placed = caret_placed || i > col;
    }
    if (!caret_placed) caret += '^';   // just past the last byte: where a missing word goes
    if (shown_to < line.size()) shown += "...";
    return shown + "\n" + caret + "\n";
  }

 private:
  std::string_view text_;
  std::vector<std::string_view> lines_;
};

std::string head(const std::string& file, const zet_error& e, const char* kind) {
  std::string place = e.line > 0 ? ":" + std::to_string(e.line) + ":" + std::to_string(e.column) : "";
  return file + place + ": " + kind + ": " + e.message + "\n";
}

std::string entry(const std::string& file, const source_lines& lines, const zet_error& e, const char* kind) {
  std::string out = head(file, e, kind) + lines.excerpt(e.line, e.column, e.length);
  for (const auto& n : e.notes) out += head(file, n, "note") + lines.excerpt(n.line, n.column, n.length);
  return out;
}

}  // namespace

std::string zet_report(const std::string& file, const std::string& text, const zet_result& result,
                       std::size_t error_limit) {
  source_lines lines(text);
  std::string out;
  std::size_t e = 0, w = 0, shown_errors = 0;
  auto before = [](const zet_error& a, const zet_error& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  };
  // Errors and warnings are each in source order: merged, an error first
  // where both are at one place.
  while (e < result.errors.size() || w < result.warnings.size()) {
    if (error_limit != 0 && shown_errors == error_limit) break;
    bool error_next = w == result.warnings.size() ||
                      (e < result.errors.size() && !before(result.warnings[w], result.errors[e]));
    if (error_next) {
      out += entry(file, lines, result.errors[e++], "error");
      ++shown_errors;
    } else {
      out += entry(file, lines, result.warnings[w++], "warning");
    }
  }
  std::size_t more_errors = result.errors.size() - e, more_warnings = result.warnings.size() - w;
  if (more_errors != 0)
    out += file + ": " + counted(static_cast<long long>(more_errors), "more error", "more errors") +
           (more_warnings != 0 ? " and " + counted(static_cast<long long>(more_warnings), "warning", "warnings") : std::string()) +
           " not shown (zetc -error-limit N shows N, 0 all)\n";
  return out;
}

std::string zet_source_excerpt(const std::string& text, int line, int column, int length) {
  return source_lines(text).excerpt(line, column, length);
}

}  // namespace kesta::dbtool
