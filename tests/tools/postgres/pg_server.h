// A PostgreSQL server of a test's own: a cluster made by initdb in a
// temporary folder, listening only on a Unix socket there, run as the
// `postgres` user when the test runs as root (the server refuses root), and
// stopped and removed at the end. Missing server programs fail the test.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/child_run.h"
#include "support/scratch.h"

namespace kesta_test {

// The folder of initdb and pg_ctl: KESTA_PG_BIN, else the newest of Debian's
// /usr/lib/postgresql/N/bin.
inline std::string postgres_programs() {
  if (const char* bin = std::getenv("KESTA_PG_BIN")) return bin;
  std::string found;
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored))
    if (std::filesystem::exists(e.path() / "bin" / "initdb") && e.path().string() > found) found = e.path().string();
  return found.empty() ? "" : found + "/bin";
}

class pg_server {
 public:
  pg_server() : dir_("kesta_pg") {
    bin_ = postgres_programs();
    if (bin_.empty()) {
      ADD_FAILURE() << "no PostgreSQL server programs (initdb) under /usr/lib/postgresql: scripts/deps installs them";
      return;
    }
    if (geteuid() == 0) {
      as_owner_ = "setpriv --reuid=postgres --regid=postgres --init-groups ";
      run("chown postgres: " + shell_quoted(dir_.path().string()));
    }
    child_result made = run(as_owner_ + shell_quoted(bin_ + "/initdb") + " -D " + data() +
                            " -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync");
    if (made.status != 0) {
      ADD_FAILURE() << "initdb: " << made.err;
      return;
    }
    ready_ = start();
  }
  ~pg_server() {
    if (!bin_.empty()) run(as_owner_ + shell_quoted(bin_ + "/pg_ctl") + " -D " + data() + " -m immediate -w stop");
  }
  pg_server(const pg_server&) = delete;
  pg_server& operator=(const pg_server&) = delete;

  bool ready() const { return ready_; }
  const std::filesystem::path& folder() const { return dir_.path(); }

  bool start() {
    child_result started = run(as_owner_ + shell_quoted(bin_ + "/pg_ctl") + " -D " + data() + " -w -l " +
                               shell_quoted((dir_.path() / "log").string()) + " -o " +
                               shell_quoted("-c listen_addresses='' -k " + dir_.path().string() + " -c fsync=off") +
                               " start");
    EXPECT_EQ(started.status, 0) << started.err << read_text(dir_.path() / "log");
    return started.status == 0;
  }
  void stop() { run(as_owner_ + shell_quoted(bin_ + "/pg_ctl") + " -D " + data() + " -m fast -w stop"); }

  std::string conninfo(const std::string& database) const {
    return "host=" + dir_.path().string() + " user=postgres dbname=" + database;
  }
  std::string psql() const { return shell_quoted(bin_ + "/psql") + " -X -q -v ON_ERROR_STOP=1 "; }

  // A new empty database.
  void create_database(const std::string& name) { EXPECT_TRUE(query("postgres", "CREATE DATABASE " + name)); }

  // Rows of a query as text, NULL as nullopt; false (and a failure) when it fails.
  using row = std::vector<std::optional<std::string>>;
  bool query(const std::string& database, const std::string& sql, std::vector<row>* rows = nullptr) {
    PGconn* conn = PQconnectdb(conninfo(database).c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    EXPECT_TRUE(ok) << PQerrorMessage(conn);
    if (ok) {
      PGresult* r = PQexec(conn, sql.c_str());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
      EXPECT_TRUE(ok) << sql << ": " << PQerrorMessage(conn);
      for (int i = 0; ok && rows && i < PQntuples(r); ++i) {
        row line;
        for (int j = 0; j < PQnfields(r); ++j)
          line.push_back(PQgetisnull(r, i, j) ? std::nullopt : std::optional<std::string>(PQgetvalue(r, i, j)));
        rows->push_back(line);
      }
      PQclear(r);
    }
    PQfinish(conn);
    return ok;
  }

  std::vector<row> rows(const std::string& database, const std::string& sql) {
    std::vector<row> out;
    query(database, sql, &out);
    return out;
  }

 private:
  std::string data() const { return shell_quoted((dir_.path() / "data").string()); }
  child_result run(const std::string& command) {
    std::filesystem::create_directories(dir_.path() / "run");
    return run_child(command, dir_.path() / "run");
  }

  temp_dir dir_;
  std::string bin_, as_owner_;
  bool ready_ = false;
};

}  // namespace kesta_test
