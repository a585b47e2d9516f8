// Splitting ZET source lines into words.
#include "zet_lang/zet_tokens.h"

#include <cstdio>

namespace kesta::dbtool {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string byte_name(unsigned char c) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", c);
  return name;
}

// One line being split: the position, the line so far and the word at hand.
struct line_scan {
  const std::string& line;
  std::size_t i = 0;
  zet_line out;
  zet_token token;

  void fault(std::size_t at, std::string message, std::size_t length = 0) {
    out.faults.push_back({static_cast<int>(at + 1), std::move(message), static_cast<int>(length)});
  }
};

// An escape at line[i] inside a quoted word; false on a fault.
bool read_escape(line_scan& s) {
  const std::string& line = s.line;
  std::size_t i = s.i;
  char e = i + 1 < line.size() ? line[i + 1] : '\0';
  if (e == '"' || e == '\\') {
    s.token.text += e;
    s.i += 2;
    return true;
  }
  int high = e == 'x' && i + 2 < line.size() ? hex_value(line[i + 2]) : -1;
  int low = high >= 0 && i + 3 < line.size() ? hex_value(line[i + 3]) : -1;
  if (low < 0) {
    // Under the escape as far as it goes: the backslash, its letter, the
    // hex digits there are.
    std::size_t length = e == '\0' ? 1 : e == 'x' && high >= 0 ? 3 : 2;
    s.fault(i, "unknown escape in a text: write \\\", \\\\ or \\x and two hex digits", length);
    return false;
  }
  s.token.text += static_cast<char>(high * 16 + low);
  s.i += 4;
  return true;
}

// A quoted word from its opening quote at line[i]; false on a fault.
bool read_quoted(line_scan& s) {
  const std::string& line = s.line;
  s.token.quoted = true;
  std::size_t start = s.i++;
  bool closed = false;
  while (s.i < line.size()) {
    char d = line[s.i];
    if (d == '"') {
      closed = true;
      ++s.i;
      break;
    }
    if (d == '\\') {
      if (!read_escape(s)) return false;
      continue;
    }
    if (d == '\t' || !is_control(static_cast<unsigned char>(d))) {
      s.token.text += d;
      ++s.i;
      continue;
    }
    s.fault(s.i, "control character " + byte_name(static_cast<unsigned char>(d)) +
                     " in a text; write it as \\x" + byte_name(static_cast<unsigned char>(d)).substr(2));
    return false;
  }
  if (!closed) {
    s.fault(start, "text without its closing quote");
    return false;
  }
  if (s.i < line.size() && !is_blank(line[s.i]) && line[s.i] != '#') {
    s.fault(s.i, "a blank must follow the closing quote");
    return false;
  }
  return true;
}

// An unquoted word from line[i] to a blank or a comment; false on a fault.
bool read_plain(line_scan& s) {
  const std::string& line = s.line;
  while (s.i < line.size() && !is_blank(line[s.i]) && line[s.i] != '#') {
    auto d = static_cast<unsigned char>(line[s.i]);
    if (d == '"') {
      s.fault(s.i, "a quote inside a word; put the whole word in quotes");
      return false;
    }
    if (is_control(d)) {
      s.fault(s.i, "control character " + byte_name(d) + " in the source");
      return false;
    }
    s.token.text += line[s.i++];
  }
  return true;
}

}  // namespace

zet_line split_zet_line(const std::string& raw) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line_scan s{line, 0, {}, {}};
  while (s.i < line.size()) {
    char c = line[s.i];
    if (is_blank(c)) {
      ++s.i;
      continue;
    }
    if (c == '#') break;
    s.token = zet_token{};
    s.token.column = static_cast<int>(s.i + 1);
    bool read = c == '"' ? read_quoted(s) : read_plain(s);
    s.token.length = static_cast<int>(s.i) - s.token.column + 1;
    // The word a fault cuts short still counts, so that the statement it
    // belongs to is read and does not bring errors of its own.
    if (!read) {
      if (s.token.quoted || !s.token.text.empty()) s.out.tokens.push_back(std::move(s.token));
      s.out.cut = true;
      return s.out;
    }
    s.out.tokens.push_back(std::move(s.token));
  }
  return s.out;
}

}  // namespace kesta::dbtool
