// ATLOOK run as a program: answers byte for byte, exit statuses, failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/db_fixture.h"
#include "support/atlook_records.h"

namespace {

using namespace kesta_test;
namespace fs = std::filesystem;

// 44 characters plus the NUL fill the 45 bytes of a field name exactly; one more character leaves
// no room for the NUL.
const std::string name44(44, 'L');

// Record type 3 repeats the name CUST; CUST's field range (1..10) holds
// ORDER's field 2; SECRET is first a type-100 field, then a type-3 one.
const std::string lookup_db = R"({
  "record_types": [{"name": "CUST"}, {"name": "ORDER"}, {"name": "CUST"}, {"name": "LONGNAME"}],
  "fields": [
    {"name": "CUSTNO", "record_type": 1, "type": 5, "length": 6},
    {"name": "ORDNO", "record_type": 2, "type": 2},
    {"name": "NAME", "record_type": 1, "type": 5, "length": 30},
    {"name": "SECRET", "record_type": 1, "type": 100, "length": 12},
    {"name": "ONLY3", "record_type": 3, "type": 1},
    {"name": "NAME", "record_type": 1, "type": 7, "length": 9},
    {"name": "SECRET", "record_type": 1, "type": 3},
    {"name": "X", "record_type": 4, "type": 6},
    {"name": ")" + name44 + R"(", "record_type": 4, "type": 8},
    {"name": "   ", "record_type": 1, "type": 1}]})";

// A 54-byte request; the bytes after each name's NUL are filler that must
// not matter. `terminate` false leaves a name without its NUL.
std::string request(const std::string& record, const std::string& field, bool terminate = true) {
  // The widths, 9 for the record name and 45 for the field name, add up to the 54 bytes. The
  // filler q is not zero, so a comparison that ran past a NUL would meet bytes that differ from
  // the dictionary's.
  return atlook_request(record, field, 'q', terminate);
}

// Googletest makes a new fixture object for each test, so every test has its own folder, its own
// file.db and the default program, and may change or remove them freely.
class atlook : public ::testing::Test {
 protected:
  // Runs before each test body. A test that wants another database overwrites or removes file.db
  // afterwards, before its first run.
  void SetUp() override { build_db(dir / "file.db", lookup_db); }

  // Runs ATLOOK with DBPATH at the test folder; `args` as given to the shell.
  int run(const std::string& args, const std::string& env = "") {
    // The shell first enters the folder, so that plain names such as req and ans are found there.
    // `env` comes after DBPATH because the later of two assignments to one variable wins, which
    // lets a test replace DBPATH itself.
    return run_child("cd " + dir.path().string() + " && DBPATH=" + dir.path().string() + " " + env +
                         " " + program + " " + args,
                     dir.path())
        .status;
  }
  std::string path(const char* name) const { return (dir / name).string(); }

  // Declared before anything that needs the path; the tests also find the run's stdout and stderr
  // in this folder.
  temp_dir dir{"kesta_atlook"};
  // The ATLOOK that runs: ATLOOK_QUICK for a test in which it ends on
  // a reported failure, so that the reporters' pause is not waited out.
  std::string program = ATLOOK_PROGRAM;
};

// All rows go through one run, and their order is part of the test: a miss answers type -1 with
// the length of the last field found. CUSTNO leaves 6, so the miss after it answers -1, 6; SECRET
// leaves 2, which the misses repeat until the 44-character name brings 8. Moving, adding or
// removing a row that is found changes the lengths expected of the misses after it.
TEST_F(atlook, answers_each_request_byte_for_byte) {
  // Where the source gives a field no length, the answer still has one that follows from its type:
  // type 2 gives 4, type 3 gives 2, types 6 and 8 give 8.
  const struct {
    std::string request;
    std::int16_t type, length;
    const char* why;
  } rows[] = {
      {request("CUST", "NOPE"), -1, 0, "not found first: length 0"},
      {request("CUST", "CUSTNO"), 5, 6, "found"},
      {request("CUST", "ORDNO"), -1, 6, "foreign field inside the range; length repeated"},
      {request("ORDER", "ORDNO"), 2, 4, "the field under its own record type"},
      {request("CUST", "NAME"), 5, 30, "two fields named NAME: the lower number"},
      {request("CUST", "SECRET"), 3, 2, "the type-100 SECRET is passed over"},
      {request("CUST", "ONLY3"), -1, 2, "duplicate record name: only the lower type is searched"},
      {request("NOTYPE", "CUSTNO"), -1, 2, "no such record type"},
      {request("cust", "CUSTNO"), -1, 2, "case matters"},
      {request("CUST", "CUSTNO "), -1, 2, "trailing blank"},
      {request("LONGNAME", name44), 8, 8, "longest names of both widths"},
      {request("CUST", ""), -1, 8, "empty field name names no blank field"},
      {request("LONGNAMEX", "X", false), -1, 8, "record name without NUL in its 9 bytes"},
      {request("LONGNAME", name44 + "Z", false), -1, 8, "field name without NUL in its 45 bytes"},
      {request("CUST", "X"), -1, 8, "field of another record type"},
      {request("LONGNAME", "X"), 6, 8, "found after misses"},
  };
  // Both strings grow in the same loop, so the answer to row i starts at byte 4 * i of the
  // answers, for a 2-byte type and a 2-byte length.
  std::string requests, expected;
  for (const auto& r : rows) {
    requests += r.request;
    expected += atlook_answer(r.type, r.length);
  }
  write_text(dir / "req", requests);
  ASSERT_EQ(run("req ans"), 0);
  std::string answers = read_text(dir / "ans");
  // Asserted, not just expected: substr throws when it starts past the end, so a short answer file
  // must stop the test here. 16 rows make 64 bytes.
  ASSERT_EQ(answers.size(), expected.size());
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(answers.substr(4 * i, 4), expected.substr(4 * i, 4)) << rows[i].why;
}

// The status is the number of bytes left after the last whole request, 0 when there are none. An
// incomplete request gets no answer, so two whole requests and 53 bytes give 8 bytes of answers.
TEST_F(atlook, exit_status_tells_how_the_request_file_ended) {
  const std::string one = request("CUST", "CUSTNO");
  const struct {
    std::string requests;
    int status;
    // Needed beside the status, since status 1 is also how a file that cannot be opened ends: 4
    // bytes of answers show that the one request was served first.
    std::size_t answer_bytes;
    const char* why;
  } rows[] = {
      {"", 0, 0, "empty request file"},
      {one + "x", 1, 4, "one byte left over"},
      {one + one + std::string(53, 'x'), 53, 8, "incomplete last request of 53 bytes"},
      {one + one + one, 0, 12, "whole requests"},
  };
  for (const auto& r : rows) {
    write_text(dir / "req", r.requests);
    // The rows share one answer file without removing it, so each size also depends on the run
    // emptying what the row before left.
    EXPECT_EQ(run("req ans"), r.status) << r.why;
    EXPECT_EQ(read_text(dir / "ans").size(), r.answer_bytes) << r.why;
  }
}

TEST_F(atlook, many_requests_cross_the_read_batches) {
  // More requests than one read takes, with an odd tail, so that requests
  // straddle the reads.
  std::string requests, expected;
  // 2500 requests of 54 bytes are 135000 bytes. The first one is a hit, so every miss after it
  // repeats length 4; had a miss come first, its length would be 0.
  for (int i = 0; i < 2500; ++i) {
    bool hit = i % 3 == 0;
    requests += request(hit ? "ORDER" : "CUST", "ORDNO");
    expected += hit ? atlook_answer(2, 4) : atlook_answer(-1, 4);
  }
  // The three bytes of the tail are no request: they add nothing to the answers and come back as
  // status 3.
  write_text(dir / "req", requests + "abc");
  EXPECT_EQ(run("req ans"), 3);
  EXPECT_EQ(read_text(dir / "ans"), expected);
}

// Besides the status, no row may leave an answer file behind: a request file that is missing has
// to be noticed before ans is created.
TEST_F(atlook, files_that_cannot_be_opened_end_with_status_1) {
  write_text(dir / "req", request("CUST", "CUSTNO"));
  const struct {
    const char* args;
    const char* why;
  } rows[] = {
      {"", "no arguments"},
      {"missing ans", "request file missing"},
      {"req", "no answer file named"},
      {"req nodir/ans", "answer file cannot be created"},
  };
  for (const auto& r : rows) {
    // No row creates ans, so nothing is removed between rows, and one that did create it would
    // fail the rows after it too.
    EXPECT_EQ(run(r.args), 1) << r.why;
    EXPECT_FALSE(std::filesystem::exists(dir / "ans")) << r.why;
  }
  // A request "file" that is a folder cannot be opened for reading either.
  fs::create_directory(dir / "folder");
  // The request file is named first and is the one that fails, so ans must again not appear.
  EXPECT_EQ(run("folder ans"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "ans"));
}

TEST_F(atlook, answer_file_is_emptied_and_readable_and_writable) {
  write_text(dir / "req", request("CUST", "CUSTNO"));
  // Longer than the 4-byte answer on purpose: if the file were written over without being emptied,
  // 96 of these bytes would remain behind the answer.
  write_text(dir / "ans", std::string(100, 'z'));
  ASSERT_EQ(run("req ans"), 0);
  EXPECT_EQ(read_text(dir / "ans"), atlook_answer(5, 6));
  auto perms = std::filesystem::status(dir / "ans").permissions();
  // Permissions are a bit mask; masking one bit out and comparing it with none tests that bit
  // whatever the others are.
  EXPECT_NE(perms & std::filesystem::perms::owner_read, std::filesystem::perms::none);
  EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST_F(atlook, a_database_without_a_link_table_is_answered) {
  // Replaces the fixture's file.db; a link count of -1 stands for no link table at all.
  build_db(dir / "file.db", R"({"header": {"nlink": -1}, "record_types": [{"name": "CUST"}],
      "fields": [{"name": "CUSTNO", "record_type": 1, "type": 5, "length": 6},
                 {"name": "AGE", "record_type": 1, "type": 1}]})");
  // AGE is asked first so that its length 2 must come from the field itself and cannot be left
  // over from CUSTNO, whose length is 6.
  write_text(dir / "req", request("CUST", "AGE") + request("CUST", "CUSTNO"));
  ASSERT_EQ(run("req ans"), 0);
  EXPECT_EQ(read_text(dir / "ans"), atlook_answer(1, 2) + atlook_answer(5, 6));
}

TEST_F(atlook, dbname_chooses_the_database) {
  // file.db stays in the folder and has a CUST with a CUSTNO too, of type 5 and length 6. Type 1
  // and length 77 can therefore come only from other.db.
  build_db(dir / "other.db", R"({"record_types": [{"name": "CUST"}],
      "fields": [{"name": "CUSTNO", "record_type": 1, "type": 1, "length": 77}]})");
  write_text(dir / "req", request("CUST", "CUSTNO"));
  ASSERT_EQ(run("req ans", "DBNAME=other.db"), 0);
  EXPECT_EQ(read_text(dir / "ans"), atlook_answer(1, 77));
}

// Values of 64 KiB in the variables the open reads: a DBPATH too long to
// name a file is passed over for the current folder; a DBNAME longer than a
// database name is reported.
TEST_F(atlook, values_of_64_kib_in_dbpath_and_dbname) {
  // The DBNAME row ends in a reported failure, so both rows use the quick program.
  program = ATLOOK_QUICK;
  write_text(dir / "req", request("CUST", "CUSTNO"));
  // The DBPATH row succeeds because the run's current folder is the test folder, which holds
  // file.db. The DBNAME row's report names file.db, not the long value.
  const struct {
    const char* variable;
    int status;
    const char* notes;   // of the report, for 99
  } rows[] = {{"DBPATH", 0, nullptr}, {"DBNAME", 99, "Notes: Invalid data base name : file.db"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.variable);
    // Emptied for each row, so that what is read afterwards was written by this row's run.
    write_text(dir / "errlog", "");
    // The first row leaves an answer file, and the second must show that none was made.
    std::filesystem::remove(dir / "ans");
    // The value is 65536 characters. For DBPATH it replaces the one run() sets, as the later
    // assignment.
    EXPECT_EQ(run("req ans", std::string(row.variable) + "=" + std::string(64 * 1024, 'v')), row.status);
    if (row.notes == nullptr) {
      EXPECT_EQ(read_text(dir / "ans"), atlook_answer(5, 6));
      EXPECT_EQ(read_text(dir / "errlog"), "");
    } else {
      EXPECT_NE(read_text(dir / "errlog").find(row.notes), std::string::npos) << read_text(dir / "errlog");
      EXPECT_FALSE(std::filesystem::exists(dir / "ans"));
    }
  }
}

TEST_F(atlook, missing_database_ends_with_99_before_the_files_are_touched) {
  program = ATLOOK_QUICK;
  // The request file below is valid, so the missing database is the only thing that can end the
  // run.
  std::filesystem::remove(dir / "file.db");
  write_text(dir / "errlog", "");
  write_text(dir / "req", request("CUST", "CUSTNO"));
  EXPECT_EQ(run("req ans"), 99);
  // Shows the order of the opens: had the answer file been created first, an empty ans would be
  // here.
  EXPECT_FALSE(std::filesystem::exists(dir / "ans"));
  std::string log = read_text(dir / "errlog");
  EXPECT_NE(log.find("Program: ATLOOK"), std::string::npos) << log;
  EXPECT_NE(log.find("Notes: Unable to open data base file : file.db"), std::string::npos) << log;
  // The user sees only this general notice on standard error; the program and file names go to the
  // error log.
  EXPECT_NE(read_text(dir / "stderr").find("A data dictionary error has occurred.  Please check the error log."),
            std::string::npos);
}

TEST_F(atlook, closed_standard_handles_leave_the_database_alone) {
  // The finding: with handle 2 closed the database took its number and the
  // dictionary-error notice was written into it. Every case runs at once,
  // without the reporters' pause.
  const char* closings[] = {"0<&-", "1>&-", "2>&-", "0<&- 1>&- 2>&-"};
  const std::string one = request("CUST", "CUSTNO");
  // What the second loop needs to judge a run after all of them have ended.
  struct run_case {
    fs::path folder;
    bool damaged;
    std::string why;
  };
  // Its size also numbers the folders, so each pass must add exactly one case: four closings, each
  // with a whole and a cut database, give case0 to case7.
  std::vector<run_case> cases;
  std::string line;
  for (const char* closing : closings) {
    for (bool damaged : {false, true}) {
      // The runs overlap in time, so each has its own database, requests, answers and status file.
      fs::path folder = dir / ("case" + std::to_string(cases.size()));
      fs::create_directory(folder);
      fs::copy_file(dir / "file.db", folder / "file.db");
      if (damaged) truncate_to(folder / "file.db", 600);
      write_text(folder / "req", one + one);
      std::string at = shell_quoted(folder.string());
      // An exec with redirections and no command changes the handles of the inner subshell, and
      // the program inherits them closed. The echo stands outside that subshell, so it can still
      // write the status.
      line += "(cd " + at + " && (exec " + closing + "; DBPATH=" + at + " " + ATLOOK_QUICK +
              " req ans); echo $? >status) & ";
      cases.push_back({folder, damaged, std::string(closing) + (damaged ? ", cut database" : "")});
    }
  }
  // The final wait keeps the shell until every background run has ended; without it the status
  // files might be read before they are written.
  run_child(line + "wait", dir.path());
  for (const run_case& c : cases) {
    // Made anew for each case, because the cut for a damaged one would otherwise carry over to the
    // next.
    fs::path pristine = dir / "pristine.db";
    fs::copy_file(dir / "file.db", pristine, fs::copy_options::overwrite_existing);
    if (c.damaged) truncate_to(pristine, 600);
    EXPECT_TRUE(read_bytes(c.folder / "file.db") == read_bytes(pristine))
        << c.why << ": the database changed";
    EXPECT_EQ(read_text(c.folder / "status"), c.damaged ? "99\n" : "0\n") << c.why;
    if (!c.damaged) {
      EXPECT_EQ(read_text(c.folder / "ans"), atlook_answer(5, 6) + atlook_answer(5, 6)) << c.why;
    }
  }
}

TEST_F(atlook, requests_come_through_a_pipe_and_from_a_read_only_file) {
  // Two whole requests and two bytes over, so a run that reads to the end returns 2.
  const std::string requests = request("CUST", "CUSTNO") + request("ORDER", "ORDNO") + "xy";
  const std::string answers = atlook_answer(5, 6) + atlook_answer(2, 4);
  write_text(dir / "req", requests);
  // Opened read-write, the pipe's write end was held by ATLOOK itself and
  // the end of the requests never came.
  EXPECT_EQ(run("/dev/stdin ans <req"), 2) << "from a redirected file";
  EXPECT_EQ(read_text(dir / "ans"), answers);
  fs::remove(dir / "ans");
  // The shell reports the status of the last command of the pipe, here timeout, which passes on
  // ATLOOK's own status or gives 124 after 10 seconds. A hang thus fails the test instead of
  // stopping it.
  EXPECT_EQ(run_child("cd " + shell_quoted(dir.path().string()) +
                          " && cat req | DBPATH=. timeout 10 " + ATLOOK_PROGRAM + " /dev/stdin ans",
                      dir.path())
                .status,
            2)
      << "through a pipe (124: it hung)";
  EXPECT_EQ(read_text(dir / "ans"), answers);
  fs::remove(dir / "ans");
  // Replaces all permissions with read for the owner, so an ordinary user's open for writing would
  // be refused and the status would not be 2.
  fs::permissions(dir / "req", fs::perms::owner_read, fs::perm_options::replace);
  EXPECT_EQ(run("req ans"), 2) << "a read-only request file is only read";
  EXPECT_EQ(read_text(dir / "ans"), answers);
  EXPECT_EQ(read_text(dir / "req"), requests);
}

TEST_F(atlook, version_option_answers_before_the_database_is_opened) {
  std::filesystem::remove(dir / "file.db");
  // With file.db gone an ordinary run ends with 99, so status 0 shows that the option is handled
  // before the open.
  EXPECT_EQ(run("-version"), 0);
  EXPECT_EQ(read_text(dir / "stdout"), "3.2-860623 KARNLCK   MULTI-USR 01\n");
}

}  // namespace
