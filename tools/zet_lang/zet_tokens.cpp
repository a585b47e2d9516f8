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

}  // namespace

zet_line split_zet_line(const std::string& raw) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  zet_line out;
  std::size_t i = 0;
  auto fault = [&](std::size_t at, std::string message) {
    out.faults.push_back({static_cast<int>(at + 1), std::move(message)});
  };
  zet_token token;
  // The word a fault cuts short still counts, so that the statement it
  // belongs to is read and does not bring errors of its own.
  auto cut = [&] {
    token.length = static_cast<int>(i) - token.column + 1;
    if (token.quoted || !token.text.empty()) out.tokens.push_back(std::move(token));
    out.cut = true;
    return out;
  };
  while (i < line.size()) {
    char c = line[i];
    if (is_blank(c)) {
      ++i;
      continue;
    }
    if (c == '#') break;
    token = zet_token{};
    token.column = static_cast<int>(i + 1);
    if (c == '"') {
      token.quoted = true;
      std::size_t start = i++;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\') {
          char e = i + 1 < line.size() ? line[i + 1] : '\0';
          if (e == '"' || e == '\\') {
            token.text += e;
            i += 2;
            continue;
          }
          int high = e == 'x' && i + 2 < line.size() ? hex_value(line[i + 2]) : -1;
          int low = high >= 0 && i + 3 < line.size() ? hex_value(line[i + 3]) : -1;
          if (low < 0) {
            fault(i, "unknown escape in a text: write \\\", \\\\ or \\x and two hex digits");
            return cut();
          }
          token.text += static_cast<char>(high * 16 + low);
          i += 4;
          continue;
        }
        if (d == '\t' || !is_control(static_cast<unsigned char>(d))) {
          token.text += d;
          ++i;
          continue;
        }
        fault(i, "control character " + byte_name(static_cast<unsigned char>(d)) +
                     " in a text; write it as \\x" + byte_name(static_cast<unsigned char>(d)).substr(2));
        return cut();
      }
      if (!closed) {
        fault(start, "text without its closing quote");
        return cut();
      }
      if (i < line.size() && !is_blank(line[i]) && line[i] != '#') {
        fault(i, "a blank must follow the closing quote");
        return cut();
      }
    } else {
      while (i < line.size() && !is_blank(line[i]) && line[i] != '#') {
        auto d = static_cast<unsigned char>(line[i]);
        if (d == '"') {
          fault(i, "a quote inside a word; put the whole word in quotes");
          return cut();
        }
        if (is_control(d)) {
          fault(i, "control character " + byte_name(d) + " in the source");
          return cut();
        }
        token.text += line[i++];
      }
    }
    token.length = static_cast<int>(i) - token.column + 1;
    out.tokens.push_back(std::move(token));
  }
  return out;
}

}  // namespace kesta::dbtool
