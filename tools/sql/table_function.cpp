#include "sql/table_function.h"

#include <new>
#include <string>
#include <vector>

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3

#include "build/db_source.h"
#include "build/replace_marker.h"
#include "export/column_map.h"
#include "export/sql_schema.h"
#include "read/db_layout.h"
#include "sql/module_args.h"
#include "sql/record_table.h"

namespace kesta::dbtool {

namespace {

std::string text_argument(sqlite3_value* v) {
  const unsigned char* text = sqlite3_value_text(v);
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// The tables' names, as the export gives them to the file's record types in order.
std::vector<std::string> table_names(const table_options& o) {
  host_code_page page{};
  std::string reason;
  if (!host_load_code_page(o.encoding.c_str(), page, reason))
    throw source_error("encoding " + o.encoding + ": " + reason);
  guarded_file file;
  if (!file.open(o.file, reason)) throw source_error("cannot read " + o.file + ": " + reason);
  std::string first_problem;
  db_layout layout = read_layout(file.get(), [&](const problem& p) {
    if (first_problem.empty()) first_problem = p.message;
  });
  if (file.get().failed()) throw source_error("cannot read " + o.file + ": " + file.get().failure());
  if (layout.level < db_layout::TEXTS) throw source_error(o.file + ": " + first_problem);
  std::vector<int> types;
  for (int r = 1; r <= layout.h.NREC; ++r) types.push_back(r);
  // Names do not depend on what is hidden: no field is.
  std::vector<bool> none(static_cast<std::size_t>(layout.h.NFLD) + 1, false);
  std::vector<std::string> names;
  for (const table_plan& t : plan_tables(layout, types, none, page)) names.push_back(t.shape.table);
  return names;
}

void make_tables(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlite3* db = sqlite3_context_db_handle(context);
  try {
    if (argc < 1) throw source_error("kesta_tables: the database file is its first argument");
    std::string file = text_argument(argv[0]);
    std::string schema = argc >= 2 && sqlite3_value_type(argv[1]) != SQLITE_NULL ? text_argument(argv[1]) : "temp";
    std::vector<std::string> arguments{"file=" + sql_string_literal(file), "number=1"};
    std::string options;
    for (int i = 2; i < argc; ++i) {
      arguments.push_back(text_argument(argv[i]));
      options += ", " + arguments.back();
    }
    // The options are checked here once, so that a fault names them and no table is half made.
    table_options o = parse_module_arguments(arguments);
    std::vector<std::string> names = table_names(o);
    std::string made;
    for (std::size_t r = 0; r < names.size(); ++r) {
      std::string create = "CREATE VIRTUAL TABLE " + quoted_identifier(schema) + "." + quoted_identifier(names[r]) +
                           " USING kesta(file=" + sql_string_literal(file) + ", number=" + std::to_string(r + 1) +
                           options + ")";
      char* error = nullptr;
      if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = std::string("kesta_tables: ") + names[r] + ": " + (error ? error : "failed");
        sqlite3_free(error);
        throw source_error(message);
      }
      made += (made.empty() ? "" : ", ") + names[r];
    }
    sqlite3_result_text(context, made.c_str(), static_cast<int>(made.size()), SQLITE_TRANSIENT);
  } catch (const source_error& e) {
    sqlite3_result_error(context, e.what(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (const std::exception& e) {
    sqlite3_result_error(context, e.what(), -1);
  }
}

}  // namespace

int register_table_function(sqlite3* db) {
  // It reads files and makes tables: only from SQL a person or program runs
  // itself, never from a view or trigger a database file holds.
  return sqlite3_create_function_v2(db, "kesta_tables", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                    make_tables, nullptr, nullptr, nullptr);
}

}  // namespace kesta::dbtool
