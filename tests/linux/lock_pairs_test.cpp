// Two programs of the system started together on one database, a few dozen
// times: a writer keeps every other writer and reader of the system off the
// file from its look at it to its last rename, so no run loses records,
// mixes two databases or reads one half way; the one kept out says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux_fixture.h"

namespace kesta_test {
namespace {

constexpr int ROUNDS = 30;
const std::string IN_USE = "another program is using it";

// The same schema with the other field lengths: a database that is not
// the one before.
std::string other_json() {
  std::string json = example_json();
  json.replace(json.find("\"length\": 20"), 12, "\"length\": 30");
  return json;
}

struct pair_end {
  int first, second;
  std::string first_err, second_err;
};

// Starts both commands at once from the folder; their statuses and what
// each said on standard error (and zetc in its error file).
pair_end run_together(const temp_dir& dir, const std::string& first, const std::string& second) {
  for (const char* name : {"s1", "s2", "e1", "e2"}) fs::remove(dir / name);
  std::string both = "{ (" + first + "); echo $? > s1; } 2>e1 & { (" + second + "); echo $? > s2; } 2>e2 & wait";
  run_child("cd " + shell_quoted(dir.path().string()) + " && unset DBNAME && export DBPATH=. && (" + both + ")",
            dir.path());
  auto number = [&](const char* name) {
    std::string text = read_text(dir / name);
    return text.empty() ? -1 : std::atoi(text.c_str());
  };
  return {number("s1"), number("s2"), read_text(dir / "e1"), read_text(dir / "e2")};
}

TEST_F(linux_use, two_writers_on_one_database_never_lose_records) {
  write_text(dir / "other.json", other_json());
  // What each writer makes on its own.
  fs::remove(dir / "file.db");
  ASSERT_EQ(run(ZETC + " fields.zet zet.err").status, 0);
  const auto compiled = read_bytes(dir / "file.db");
  build_db(dir / "with_records.db", example_json());
  build_db(dir / "other.db", other_json());
  const auto with_records = read_bytes(dir / "with_records.db");
  const auto other = read_bytes(dir / "other.db");
  const std::string zetc_run = ZETC + " fields.zet zet.err; s=$?; cat zet.err >&2; exit $s";

  int kept_out = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // zetc replaces only a database without records; dbtool create puts
    // records in. Whatever the order, records put in are never replaced,
    // also when neither finds a database at the start.
    if (round % 2 == 0) {
      write_bytes(dir / "file.db", compiled);
    } else {
      fs::remove(dir / "file.db");
    }
    pair_end end = run_together(dir, zetc_run, DBTOOL + " create source.json file.db");
    auto now = read_bytes(dir / "file.db");
    EXPECT_TRUE(now == compiled || now == with_records) << "a database that neither wrote";
    if (end.second == 0) {
      EXPECT_TRUE(now == with_records) << "records that dbtool put in were replaced; zetc ended " << end.first << ": " << end.first_err << " dbtool: " << end.second_err;
    } else {
      EXPECT_NE(end.second_err.find(IN_USE), std::string::npos) << end.second_err;
    }
    if (end.first != 0) {
      EXPECT_EQ(end.first, 1);
      EXPECT_TRUE(end.first_err.find(IN_USE) != std::string::npos ||
                  end.first_err.find("holds 3 records") != std::string::npos)
          << end.first_err;
    }
    kept_out += (end.first != 0) + (end.second != 0);

    // Two creates of different databases: one whole database or the other.
    pair_end creates = run_together(dir, DBTOOL + " create --replace source.json file.db",
                                    DBTOOL + " create --replace other.json file.db");
    now = read_bytes(dir / "file.db");
    EXPECT_TRUE(now == with_records || now == other) << "a mix of two databases";
    for (const auto& [status, err] : {std::pair{creates.first, creates.first_err}, {creates.second, creates.second_err}})
      if (status != 0) {
        EXPECT_NE(err.find(IN_USE), std::string::npos) << err;
      }
  }
  RecordProperty("kept_out", kept_out);
}

TEST_F(linux_use, a_reader_beside_a_writer_reads_one_whole_database) {
  write_text(dir / "other.json", other_json());
  write_text(dir / "requests", atlook_request("CUST", "CITY"));
  const std::string before = atlook_answer(5, 20), after = atlook_answer(5, 30);
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    build_db(dir / "file.db", round % 2 == 0 ? example_json() : other_json());
    const std::string writer = DBTOOL + std::string(" create --replace ") + (round % 2 == 0 ? "other.json" : "source.json") + " file.db";
    pair_end end = run_together(dir, ATLOOK + " requests answers", writer);
    std::string answers = read_text(dir / "answers");
    if (end.first == 0) {
      EXPECT_TRUE(answers == before || answers == after) << "answers of no database";
    } else {
      EXPECT_EQ(end.first, 99) << end.first_err;
      EXPECT_NE(end.first_err.find(IN_USE), std::string::npos) << end.first_err;
    }
    if (end.second != 0) {
      EXPECT_NE(end.second_err.find(IN_USE), std::string::npos) << end.second_err;
    }

    // dbtool's own readers beside a writer: a whole check, or kept out.
    pair_end check = run_together(dir, DBTOOL + " check file.db >/dev/null", writer);
    if (check.first != 0) {
      EXPECT_EQ(check.first, 2) << check.first_err;
      EXPECT_NE(check.first_err.find(IN_USE), std::string::npos) << check.first_err;
    }
  }
}

// Each program beside a lock that another program holds on its file: a
// reader shares the file with readers and is kept out by a writer, a
// writer is kept out by both; the one kept out says so in one line and
// changes nothing.
TEST_F(linux_use, a_held_lock_keeps_each_program_out_at_once) {
  fs::create_directory(dir / "dict");
  fs::copy_file(KESTA_BINARY_DIR "/data/kesta.db", dir / "dict" / "kesta.db");
  const auto database = read_bytes(dir / "file.db");
  struct row {
    const char* why;
    const char* file;    // the file held
    const char* kind;    // how it is held
    std::string command;
    int status;
    std::string said;    // on standard error (zetc: in its error file, shown there too)
  } rows[] = {
      {"ATLOOK beside a writer", "file.db", "exclusive", ATLOOK + " requests answers", 99,
       "file.db cannot be read now: another program is using it"},
      {"ATLOOK beside a reader", "file.db", "shared", ATLOOK + " requests answers", 0, ""},
      {"zet's header beside a writer of kesta.db", "dict/kesta.db", "exclusive", "DBPATH=dict " + ZET + " ATLOOK", 1,
       "zet: kesta.db: another program is using it\n"},
      {"zetc beside a reader", "file.db", "shared",
       ZETC + " fields.zet zet.err; s=$?; cat zet.err >&2; exit $s", 1, "file.db: another program is using it"},
      {"dbtool create beside a reader", "file.db", "shared", DBTOOL + " create source.json file.db", 1,
       "dbtool: file.db: another program is using it\n"},
      {"dbtool check beside a writer", "file.db", "exclusive", DBTOOL + " check file.db", 2,
       "dbtool: cannot read file.db: another program is using it\n"},
      {"dbtool dump beside a writer", "file.db", "exclusive", DBTOOL + " dump file.db", 1,
       "dbtool: cannot read file.db: another program is using it\n"},
      {"dbtool export beside a writer", "file.db", "exclusive", DBTOOL + " export file.db", 1,
       "dbtool: cannot read file.db: another program is using it\n"},
      {"dbtool dump beside a reader", "file.db", "shared", DBTOOL + " dump file.db", 0, ""},
  };
  for (const row& r : rows) {
    fs::remove(dir / "answers");
    // "ready" is made by the holder's shell once the pipe opens: until then
    // the wait finds no file, which says nothing.
    const std::string holder = "rm -f hold ready && mkfifo hold && { " + shell_quoted(HOLD_LOCK) + " " + r.file + " " +
                               r.kind + " < hold > ready & } && exec 3>hold && " +
                               "until grep -q locked ready 2>/dev/null; do sleep 0.01; done && ";
    child_result result = run(holder + "{ " + r.command + "; } >/dev/null; s=$?; exec 3>&-; wait; exit $s");
    EXPECT_EQ(result.status, r.status) << r.why << ": " << result.err;
    if (r.said.empty()) {
      EXPECT_EQ(result.err, "") << r.why;
    } else {
      EXPECT_NE(result.err.find(r.said), std::string::npos) << r.why << ": " << result.err;
    }
    EXPECT_TRUE(read_bytes(dir / "file.db") == database) << r.why << ": the database changed";
    if (r.status == 0 && r.command.find(" answers") != std::string::npos) {
      EXPECT_EQ(read_text(dir / "answers"), example_answers()) << r.why;
    }
  }
}

}  // namespace
}  // namespace kesta_test
