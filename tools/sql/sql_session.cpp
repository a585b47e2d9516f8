/*
 * Opens a private in-memory SQLite database, makes tables in it for the given files, runs the
 * caller's statements and hands their rows to a result_writer. The set-up goes through execute,
 * which drops rows, and the caller's SQL through run, which steps each statement and converts its
 * values. SQLite's errors become source_error, and small owning types release the statement and
 * the connection when one is thrown.
 */
#include "sql/sql_session.h"

#include <sqlite3.h>

#include "build/db_source.h"
#include "export/sql_schema.h"
#include "sql/module_args.h"

extern "C" int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api);

namespace kesta::dbtool {

namespace {

class connection {
 public:
  // Registration has to precede the open, because SQLite calls registered entry points while a
  // connection opens; a later one would leave this connection without the module.
  connection() {
    // The module reaches SQLite through the routines an extension is handed.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(sqlite3_extension_init));
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK)
      throw source_error(std::string("cannot open SQLite: ") + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
  }
  ~connection() { sqlite3_close_v2(db_); }
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  void execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // Copied before sqlite3_free, since the text belongs to SQLite.
      std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw source_error(message);
    }
  }

  // Every statement of `sql`, one after the other.
  void run(const std::string& sql, result_writer& out) {
    // Each statement is compiled only after the one before it has run, so in "CREATE TABLE t(a);
    // SELECT * FROM t" the second finds the table. `tail` points just past the statement compiled.
    const char* next = sql.c_str();
    while (*next != '\0') {
      sqlite3_stmt* st = nullptr;
      const char* tail = nullptr;
      if (sqlite3_prepare_v2(db_, next, -1, &st, &tail) != SQLITE_OK) throw source_error(sqlite3_errmsg(db_));
      next = tail;
      if (st == nullptr) continue;   // a comment or blanks
      statement owned(st);
      step_all(st, out);
    }
  }

 private:
  struct statement {
    explicit statement(sqlite3_stmt* st) : st(st) {}
    ~statement() { sqlite3_finalize(st); }
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
    sqlite3_stmt* st;
  };

  void step_all(sqlite3_stmt* st, result_writer& out) {
    // Zero for statements such as CREATE or INSERT; they are stepped to their end, but the writer
    // hears nothing of them.
    const int count = sqlite3_column_count(st);
    std::vector<result_value> values(static_cast<std::size_t>(count));
    bool begun = false;
    // Runs only once a step has given a row or finished, so a statement that fails at its first
    // step leaves no header behind.
    auto begin = [&] {
      std::vector<std::string> names;
      for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(st, i);
        names.emplace_back(name != nullptr ? name : "");
      }
      out.begin(names);
      begun = true;
    };
    int status;
    while ((status = sqlite3_step(st)) == SQLITE_ROW) {
      if (!begun) begin();
      for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = value_of(st, i);
      out.row(values);
    }
    if (status != SQLITE_DONE) throw source_error(sqlite3_errmsg(db_));
    // A query that found nothing still shows its columns.
    if (count > 0) {
      if (!begun) begin();
      out.end();
    }
  }

  static result_value value_of(sqlite3_stmt* st, int i) {
    result_value v;
    switch (sqlite3_column_type(st, i)) {
      case SQLITE_INTEGER:
        v.kind = result_value::integer;
        v.integer_value = sqlite3_column_int64(st, i);
        break;
      case SQLITE_FLOAT:
      case SQLITE_TEXT: {
        // The type is asked before sqlite3_column_text, which may convert the value and make a
        // later answer meaningless. Reals are fetched as text too, to keep SQLite's digits.
        v.kind = sqlite3_column_type(st, i) == SQLITE_FLOAT ? result_value::real : result_value::text;
        const unsigned char* text = sqlite3_column_text(st, i);
        // The size is taken after the text, so it counts the UTF-8 bytes, and a NUL inside the
        // value does not cut it short.
        if (text != nullptr) v.bytes.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
        break;
      }
      case SQLITE_BLOB: {
        v.kind = result_value::blob;
        const void* blob = sqlite3_column_blob(st, i);
        // SQLite returns a null pointer for a blob of length zero; the kind stays blob, so it
        // remains distinct from NULL.
        if (blob != nullptr) v.bytes.assign(static_cast<const char*>(blob), static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
        break;
      }
      default: break;
    }
    return v;
  }

  sqlite3* db_ = nullptr;
};

std::string tables_of(const std::string& file, const std::string& schema, const sql_session_options& o) {
  return "SELECT kesta_tables(" + sql_string_literal(file) + ", " + sql_string_literal(schema) + ", " +
         sql_string_literal("encoding=" + o.encoding) + (o.all ? ", 'all=1'" : "") + ")";
}

}  // namespace

void run_sql(const sql_session_options& options, const std::string& statements, result_writer& out) {
  connection db;
  db.execute(tables_of(options.file, "main", options));
  for (const auto& [schema, file] : options.attached) {
    // The schema must exist before kesta_tables can make tables in it.
    db.execute("ATTACH ':memory:' AS " + quoted_identifier(schema));
    db.execute(tables_of(file, schema, options));
  }
  try {
    db.run(statements, out);
  } catch (const source_error&) {
    // What the statements before the failing one found is written all the same.
    try {
      // A second failure here is swallowed so that the caller gets the first one, rethrown below.
      out.finish();
    } catch (const source_error&) {
    }
    throw;
  }
  // Stands outside the try, so a failure to write here reaches the caller at once instead of
  // leading to another finish.
  out.finish();
}

}  // namespace kesta::dbtool
