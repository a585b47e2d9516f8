/*
 * Reads the NAME=VALUE arguments of the virtual table into table_options and quotes text for SQL.
 * Each argument is trimmed, split at its first equals sign, unquoted and checked; the rules that
 * span arguments are tested after the loop, when all have been seen. A name given twice keeps its
 * last value.
 */
#include "sql/module_args.h"

#include <charconv>

#include "build/db_source.h"

namespace kesta::dbtool {

namespace {

std::string trimmed(const std::string& s) {
  std::size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  std::size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

std::string unquoted(const std::string& value, const std::string& argument) {
  if (value.empty() || (value[0] != '\'' && value[0] != '"')) return value;
  char quote = value[0];
  std::string out;
  std::size_t i = 1;
  for (; i < value.size(); ++i) {
    if (value[i] != quote) {
      out += value[i];
      continue;
    }
    if (i + 1 < value.size() && value[i + 1] == quote) {
      // The second quote of a pair is skipped: 'it''s' gives it's.
      out += quote;
      ++i;
      continue;
    }
    break;
  }
  // i stops on the closing quote, or at the size when there is none, so this refuses both 'a and
  // 'a'b.
  if (i + 1 != value.size()) throw source_error("kesta: " + argument + ": the quotes do not close the value");
  return out;
}

}  // namespace

table_options parse_module_arguments(const std::vector<std::string>& arguments) {
  table_options o;
  bool has_file = false, has_type = false, has_number = false;
  for (const std::string& raw : arguments) {
    std::string argument = trimmed(raw);
    // Only the first sign splits, so a path may hold one: file=a=b.db names a=b.db.
    std::size_t equals = argument.find('=');
    if (equals == std::string::npos)
      throw source_error("kesta: " + argument + ": an argument is NAME=VALUE (file=, type=, number=, encoding=, all=)");
    std::string name = trimmed(argument.substr(0, equals));
    // Trimming comes before unquoting, so blanks inside quotes are kept.
    std::string value = unquoted(trimmed(argument.substr(equals + 1)), argument);
    if (name == "file") {
      o.file = value;
      has_file = !value.empty();
    } else if (name == "type") {
      o.type = value;
      has_type = !value.empty();
    } else if (name == "number") {
      int n = 0;
      // The number must take up the whole value: 12x, an empty value and an overflowing number are
      // all refused.
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (error != std::errc() || end != value.data() + value.size() || n < 1)
        throw source_error("kesta: number=" + value + ": a record-type number is 1 or more");
      o.number = n;
      has_number = true;
    } else if (name == "encoding") {
      o.encoding = value;
    } else if (name == "all") {
      if (value != "0" && value != "1") throw source_error("kesta: all=" + value + ": it is 0 or 1");
      o.all = value == "1";
    } else {
      throw source_error("kesta: " + name + ": no such argument (file=, type=, number=, encoding=, all=)");
    }
  }
  if (!has_file) throw source_error("kesta: file= names the database file, and it is missing");
  // Equal flags mean both were given or neither.
  if (has_type == has_number)
    throw source_error("kesta: one of type= (a record-type name) or number= names the record type");
  return o;
}

std::string sql_string_literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace kesta::dbtool
