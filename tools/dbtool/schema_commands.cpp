#include "dbtool/schema_commands.h"

#include <cstdio>
#include <new>

#include <nlohmann/json.hpp>

#include "build/db_source.h"
#include "dbtool/dbtool_commands.h"
#include "export/db_export.h"
#include "export/sql_schema.h"
#include "export/type_summary.h"

namespace kesta::dbtool {

namespace {

int fail(const std::string& line) {
  std::fprintf(stderr, "dbtool: %s\n", line.c_str());
  return 1;
}

// A field of a line of `types`: tabs and line ends would split it.
std::string one_field(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return text;
}

}  // namespace

void add_schema_command(CLI::App& dbtool, schema_command& c) {
  c.app = dbtool.add_subcommand("schema", "Print the SQL that makes the tables of an export of FILE.db");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_option("--dialect", c.dialect, "sqlite (the default) or postgres")
      ->check(CLI::IsMember({"sqlite", "postgres"}));
  c.app->add_option("--type", c.type, "Only the record type of this name")
      ->check([](const std::string& name) { return name.empty() ? "needs a record-type name, not an empty one" : ""; });
  c.app->add_option("--encoding", c.encoding, "Code page of the file's texts (default cp437)");
  c.app->add_flag("--all", c.all, "Read-protected fields too");
  c.encoding = DEFAULT_ENCODING;
}

void add_types_command(CLI::App& dbtool, types_command& c) {
  c.app = dbtool.add_subcommand("types", "List the record types of FILE.db: name, text, fields, records in use, key");
  c.app->add_option("file", c.path, "database file")->required();
  c.app->add_flag("--json", c.json, "Write one JSON object");
  c.app->add_option("--encoding", c.encoding, "Code page of the file's texts (default cp437)");
  c.encoding = DEFAULT_ENCODING;
}

int run_schema(const schema_command& c) {
  std::string locked_out = lock_for_run(c.path, false);
  if (!locked_out.empty()) return fail("cannot read " + c.path + ": " + locked_out);
  export_options options;
  options.type = c.type;
  options.all = c.all;
  options.encoding = c.encoding;
  options.format = export_format::sqlite;   // every type at once, as the databases hold them
  try {
    export_source source;
    open_export_source(c.path, options, source);
    std::vector<table_shape> shapes;
    for (const table_plan& t : export_tables(source)) shapes.push_back(t.shape);
    std::string sql = schema_sql(shapes, c.dialect == "postgres" ? sql_dialect::postgres : sql_dialect::sqlite);
    std::fwrite(sql.data(), 1, sql.size(), stdout);
  } catch (const source_error& e) {
    return fail(e.what());
  } catch (const std::bad_alloc&) {
    return fail("not enough memory for " + c.path);
  }
  return 0;
}

int run_types(const types_command& c) {
  std::string locked_out = lock_for_run(c.path, false);
  if (!locked_out.empty()) return fail("cannot read " + c.path + ": " + locked_out);
  export_options options;
  options.all = true;   // names and counts only: no field's value is shown
  options.encoding = c.encoding;
  options.format = export_format::json;
  try {
    export_source source;
    open_export_source(c.path, options, source);
    std::vector<type_summary> types = summarize_types(source);
    if (source.file.failed()) return fail("cannot read " + c.path + ": " + source.file.failure());
    if (c.json) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const type_summary& t : types)
        list.push_back({{"number", t.number}, {"name", t.name}, {"text", t.text}, {"fields", t.fields},
                        {"records", t.records}, {"keyed", t.keyed}});
      std::printf("%s\n", nlohmann::ordered_json{{"record_types", list}}.dump().c_str());
    } else {
      for (const type_summary& t : types)
        std::printf("%d\t%s\t%s\t%d\t%lld\t%s\n", t.number, one_field(t.name).c_str(), one_field(t.text).c_str(),
                    t.fields, static_cast<long long>(t.records), t.keyed ? "keyed" : "unkeyed");
    }
  } catch (const source_error& e) {
    return fail(e.what());
  } catch (const std::bad_alloc&) {
    return fail("not enough memory for " + c.path);
  }
  return 0;
}

}  // namespace kesta::dbtool
