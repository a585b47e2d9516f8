// Formatting errors with the line they are found in.
#include "zet_lang/zet_report.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "zet_lang/zet_suggest.h"
#include "zet_lang/zet_tokens.h"

namespace kesta::dbtool {

namespace {

// Bytes of a line shown around the column: a line of megabytes shows a
// window, marked with "..." where it is cut.
constexpr std::size_t BEFORE_COLUMN = 40;
constexpr std::size_t WINDOW = 100;

// A byte as the excerpt shows it: printable ASCII and the tab as they are
// (the caret line repeats the tab, so that the caret stays under its byte),
// anything else as the escape a text would use.
std::string shown_byte(unsigned char c) {
  if ((c >= 0x20 && c < 0x7F) || c == '\t') return std::string(1, static_cast<char>(c));
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", c);
  return escape;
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
    std::size_t from = col > BEFORE_COLUMN ? col - BEFORE_COLUMN : 0;
    std::size_t to = std::min(line.size(), from + WINDOW);
    std::size_t range_end = std::min(to, col + static_cast<std::size_t>(std::max(length, 1)));
    std::string shown = from > 0 ? "..." : "", caret = from > 0 ? "   " : "";
    for (std::size_t i = from; i < to; ++i) {
      std::string b = shown_byte(static_cast<unsigned char>(line[i]));
      shown += b;
      if (i < col) caret += b == "\t" ? b : std::string(b.size(), ' ');
      else if (i == col) caret += '^' + std::string(b.size() - 1, '~');
      else if (i < range_end) caret += std::string(b.size(), '~');
    }
    if (col >= to) caret += '^';   // just past the last byte: where a missing word goes
    if (to < line.size()) shown += "...";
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

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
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
    out += file + ": " + count_of(more_errors, "more error", "more errors") +
           (more_warnings != 0 ? " and " + count_of(more_warnings, "warning", "warnings") : std::string()) +
           " not shown (zetc -error-limit N shows N, 0 all)\n";
  return out;
}

std::string zet_source_excerpt(const std::string& text, int line, int column, int length) {
  return source_lines(text).excerpt(line, column, length);
}

}  // namespace kesta::dbtool
