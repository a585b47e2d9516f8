/*
 * Loads the export into a PostgreSQL server over one connection and in one transaction. The
 * constructor connects and begins, start clears the way and makes the tables, the rows go through
 * COPY, and finish commits and closes. A failing step throws source_error, so the COMMIT is not
 * reached.
 */
#include "postgres/pg_load.h"

#include <libpq-fe.h>

#include "build/db_source.h"
#include "export/sql_schema.h"
#include "postgres/copy_writer.h"
#include "postgres/pg_connection.h"

namespace kesta::dbtool {

namespace {

// libpq's message on one line.
std::string one_line(const char* message) {
  std::string out;
  for (const char* c = message; *c; ++c) {
    if (*c == '\n' || *c == '\t') {
      // No blank is added at the start or after another one, so a line feed and a tab together
      // leave a single blank.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += *c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Owns one PGresult. A null one, as libpq returns when out of memory, is fine: PQresultStatus
// calls it a fatal error and PQclear ignores it.
class result {
 public:
  explicit result(PGresult* r) : r_(r) {}
  ~result() { PQclear(r_); }
  result(const result&) = delete;
  result& operator=(const result&) = delete;
  ExecStatusType status() const { return PQresultStatus(r_); }
  PGresult* get() const { return r_; }

 private:
  PGresult* r_;
};

class load_writer : public copy_writer {
 public:
  load_writer(const host_code_page& page, const pg_target& target)
      : copy_writer(page, target.schema), replace_(target.replace), shown_(shown_connection(target.conninfo)) {
    // Tested before PQconnectdb, so that a refused string causes no connection attempt.
    if (std::string fault = connection_fault(target.conninfo); !fault.empty())
      throw source_error("cannot connect to PostgreSQL: " + fault);
    conn_ = PQconnectdb(target.conninfo.c_str());
    // Without a connection object there is no libpq message to ask for, hence a text of its own
    // instead of fail.
    if (conn_ == nullptr) throw source_error("cannot connect to " + shown_ + ": out of memory");
    if (PQstatus(conn_) != CONNECTION_OK) fail("cannot connect to " + shown_);
    // Notices ("schema exists, skipping") are the server's chatter, not ours.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    if (PQsetClientEncoding(conn_, "UTF8") != 0) fail("cannot load into " + shown_);
    // Begun before start, so that dropping the old tables is undone too when a later step fails.
    execute("BEGIN");
  }

  // Without a COMMIT the server rolls the transaction back as the
  // connection closes: nothing is left half-loaded.
  ~load_writer() override {
    if (conn_ != nullptr) PQfinish(conn_);
  }

  void start(const std::vector<table_shape>& tables) override {
    std::string existing, drop;
    for (const table_shape& t : tables) {
      if (!exists(t.table)) continue;
      existing += (existing.empty() ? "" : ", ") + quoted_identifier(t.table);
      drop += (drop.empty() ? "" : ", ") + qualified_table(t, schema());
    }
    if (!existing.empty() && !replace_)
      throw source_error("cannot load into " + shown_ + ": " + existing + (existing.find(", ") != std::string::npos ? " exist" : " exists") +
                         " already (--replace drops and makes again the export's tables)");
    // One statement names all the tables, because PostgreSQL refuses to drop a table alone while a
    // foreign key of another still refers to it. It must run before the base class creates the new
    // ones.
    if (!drop.empty()) execute(("DROP TABLE " + drop + ";").c_str());
    copy_writer::start(tables);
  }

  void finish() override {
    copy_writer::finish();
    execute("COMMIT");
    PQfinish(conn_);
    // Keeps the destructor from closing the connection a second time.
    conn_ = nullptr;
  }

 protected:
  void statements(const std::string& sql) override { execute(sql.c_str()); }

  void copy_begin(const std::string& copy_statement) override {
    // A COPY that may begin answers PGRES_COPY_IN, which execute would take for a failure.
    result r(PQexec(conn_, copy_statement.c_str()));
    if (r.status() != PGRES_COPY_IN) fail("cannot load into " + shown_);
  }

  void copy_data(const std::string& rows) override {
    if (PQputCopyData(conn_, rows.data(), static_cast<int>(rows.size())) != 1) fail("cannot load into " + shown_);
  }

  void copy_end() override {
    // The null message ends the COPY normally; a text there would make the server fail it.
    if (PQputCopyEnd(conn_, nullptr) != 1) fail("cannot load into " + shown_);
    bool ok = true;
    // Errors in the rows, such as a value that does not fit its column, may show up only here. The
    // results are read until null even after a failure, since libpq takes no new command before
    // that.
    for (PGresult* r; (r = PQgetResult(conn_)) != nullptr;) {
      ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
    }
    if (!ok) fail("cannot load into " + shown_);
  }

 private:
  bool exists(const std::string& table) {
    // A null schema makes COALESCE fall back to current_schema(). The name is bound as a
    // parameter, so it is compared as it stands and needs no quoting.
    const char* values[2] = {table.c_str(), schema().empty() ? nullptr : schema().c_str()};
    result r(PQexecParams(conn_,
                          "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                          " WHERE c.relname = $1 AND n.nspname = COALESCE($2, current_schema())",
                          2, nullptr, values, nullptr, nullptr, 0));
    if (r.status() != PGRES_TUPLES_OK) fail("cannot load into " + shown_);
    return PQntuples(r.get()) > 0;
  }

  void execute(const char* sql) {
    // The text may hold several statements: PQexec stops at the first that fails and returns its
    // result, else that of the last.
    result r(PQexec(conn_, sql));
    if (r.status() != PGRES_COMMAND_OK) fail("cannot load into " + shown_);
  }

  [[noreturn]] void fail(const std::string& what) {
    throw source_error(what + ": " + one_line(PQerrorMessage(conn_)));
  }

  bool replace_;
  std::string shown_;
  PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<table_writer> pg_load_writer(const host_code_page& page, const pg_target& target) {
  return std::make_unique<load_writer>(page, target);
}

}  // namespace kesta::dbtool
