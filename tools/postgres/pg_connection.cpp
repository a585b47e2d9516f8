/*
 * Reads connection strings with libpq's own parser, to show them without secrets or to give the
 * reason to refuse one. Key=value strings and URIs are thus treated alike.
 */
#include "postgres/pg_connection.h"

#include <libpq-fe.h>

namespace kesta::dbtool {

namespace {

// The parsed options, freed with the object.
class parsed_options {
 public:
  explicit parsed_options(const std::string& conninfo) {
    char* error = nullptr;
    // Null when libpq cannot read the string, so callers test get() before they walk the options.
    // PQconninfoFree accepts null as well.
    options_ = PQconninfoParse(conninfo.c_str(), &error);
    PQfreemem(error);   // it may quote the string, secrets and all
  }
  ~parsed_options() { PQconninfoFree(options_); }
  parsed_options(const parsed_options&) = delete;
  parsed_options& operator=(const parsed_options&) = delete;
  const PQconninfoOption* get() const { return options_; }

 private:
  PQconninfoOption* options_ = nullptr;
};

// libpq marks password options with "*" as their display character, so no list of keywords is kept
// here.
bool secret(const PQconninfoOption& o) { return o.dispchar != nullptr && o.dispchar[0] == '*'; }

// Quotes a value as libpq expects it: it's becomes 'it\'s', and an empty value becomes '' because
// it would otherwise vanish after the equals sign.
std::string quoted_value(const std::string& value) {
  bool plain = !value.empty();
  for (char c : value) plain = plain && c != ' ' && c != '\'' && c != '\\';
  if (plain) return value;
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

std::string shown_connection(const std::string& conninfo) {
  parsed_options options(conninfo);
  if (!options.get()) return "(a connection string libpq cannot read)";
  std::string shown;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o)
    if (o->val != nullptr && !secret(*o))
      shown += (shown.empty() ? "" : " ") + std::string(o->keyword) + "=" + quoted_value(o->val);
  return shown.empty() ? "(libpq's defaults)" : shown;
}

std::string connection_fault(const std::string& conninfo) {
  parsed_options options(conninfo);
  if (!options.get()) return "not a connection string or URI that libpq reads";
  // PQconninfoParse sets just the options that the string itself names, so a password from
  // PGPASSWORD is not met here. An empty password passes.
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o)
    if (o->val != nullptr && secret(*o) && o->val[0] != '\0')
      return std::string("a ") + o->keyword +
             " on the command line is seen by every user of this machine; give it in PGPASSWORD or ~/.pgpass";
  return "";
}

}  // namespace kesta::dbtool
