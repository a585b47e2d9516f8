// Every host call of a scenario failed in turn: the Nth call of any kind
// (open, read, write, lseek, close, spawn, fsync, rename, unlink, ...) fails
// with EIO; every write and kernel copy also comes up short once, and short
// with the disk then full.
// Whatever fails, the program ends with its result or with a report or
// clear message and a non-zero status; never a crash or a hang, never a
// half-written output, and the error log holds whole entries only.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "../byteflip/conversion_source.h"
#include "support/db_fixture.h"
#include "fault_walk.h"
#include "build/db_create.h"
#include "format/layout.h"
#include "support/atlook_records.h"

namespace {

using namespace kesta_test;

using fault = walk_fault;

// The walk of fault_walk.h; the number of runs it made.
int walk(const std::string& command, const temp_dir& dir, const std::function<void()>& reset,
         const std::function<void(const fault&, const child_result&)>& check) {
  int runs = 0;
  walk_faults(command, dir, reset, [&](const fault& f, const child_result& result) {
    check(f, result);
    ++runs;
  });
  return runs;
}

// Zero or more whole entries, nothing else.
const std::regex& whole_entries = whole_log_entries();

std::string example_source() { return read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"); }

TEST(host_fault_walk, atlook_on_the_example) {
  temp_dir dir{"kesta_faults"};
  build_db(dir / "file.db", example_source());
  const auto database = read_bytes(dir / "file.db");
  write_text(dir / "requests", atlook_request("CUST", "CITY") + atlook_request("ORDER", "QTY") +
                                   atlook_request("CUST", "QTY"));
  const std::string answers = atlook_answer(5, 20) + atlook_answer(1, 2) + atlook_answer(-1, 2);
  auto reset = [&] {
    write_text(dir / "errlog", "");
    fs::remove(dir / "answers");
  };
  int runs = walk("env DBPATH=. " + std::string(ATLOOK_FAULTS) + " requests answers", dir, reset,
                  [&](const fault& f, const child_result& result) {
    std::string why = describe(f, result);
    std::string log = read_text(dir / "errlog");
    EXPECT_TRUE(std::regex_match(log, whole_entries)) << why << "\nerrlog: " << log;
    EXPECT_TRUE(read_bytes(dir / "file.db") == database) << why << ": the database changed";
    switch (result.status) {
      case 0:  // the failure did not matter: the answers are whole and right
        EXPECT_EQ(read_text(dir / "answers"), answers) << why;
        break;
      case 1:    // a file of the command line could not be opened
      case 255:  // a read of the requests or a write of the answers failed
        break;
      case 99:  // reported: in the log, or on standard error without an entry
        EXPECT_TRUE(!log.empty() || result.err.find("Notes: ") != std::string::npos) << why;
        break;
      default:
        ADD_FAILURE() << why << ": no such end of ATLOOK";
    }
  });
  EXPECT_GT(runs, 10);
}

TEST(host_fault_walk, dbtool_create) {
  temp_dir dir{"kesta_faults"};
  write_text(dir / "source.json", example_source());
  build_db(dir / "reference.db", example_source());
  const auto reference = read_bytes(dir / "reference.db");
  auto reset = [&] { fs::remove(dir / "out.db"); };
  walk(std::string(DBTOOL_FAULTS) + " create source.json out.db", dir, reset,
       [&](const fault& f, const child_result& result) {
    std::string why = describe(f, result);
    if (result.status == 0) {
      EXPECT_TRUE(read_bytes(dir / "out.db") == reference) << why << ": a wrong file";
      return;
    }
    EXPECT_EQ(result.status, 1) << why;
    EXPECT_EQ(result.err.rfind("dbtool: ", 0), 0u) << why;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << why;
    EXPECT_FALSE(fs::exists(dir / "out.db")) << why << ": a half-written file was left";
    // A status that cannot be had is said as the system says it, never as
    // another program at work.
    if (f.kind == "fstat") {
      EXPECT_EQ(result.err.find("another program"), std::string::npos) << why;
      EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << why;
    }
  });
}

TEST(host_fault_walk, error_log_append) {
  temp_dir dir{"kesta_faults"};
  fs::create_directory(dir / "db");
  // A log that cannot be appended to makes the search go on: the append
  // then creates one in the working folder, as it always has.
  auto reset = [&] {
    write_text(dir / "db" / "errlog", "");
    fs::remove(dir / "errlog");
  };
  walk("env DBPATH=db " + std::string(CORE_PROBE_FAULTS) + " --name=zet error 'put failed' 3", dir,
       reset, [&](const fault& f, const child_result& result) {
    std::string why = describe(f, result);
    EXPECT_EQ(result.status, 99) << why;
    std::string log = read_text(dir / "db" / "errlog");
    std::string other = read_text(dir / "errlog");
    EXPECT_TRUE(std::regex_match(log, whole_entries)) << why << "\nerrlog: " << log;
    EXPECT_TRUE(std::regex_match(other, whole_entries)) << why << "\n./errlog: " << other;
    log += other;
    if (log.empty()) {
      EXPECT_NE(result.err.find("Notes: put failed\nErrno: "), std::string::npos)
          << why << ": neither an entry nor the reason";
    }
  });
}

// The files of a folder but those the walk itself writes there.
std::vector<std::string> files_of(const temp_dir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name != "stdout" && name != "stderr" && name != "status" && name != "calls.log") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A foreign file converted while any one call fails: either the whole
// conversion, or a clear end with the original safe, in the file itself or
// in the safety copy beside it.
TEST(host_fault_walk, byteflip_on_a_foreign_file) {
  temp_dir dir{"kesta_faults"};
  kesta::dbtool::create_database(conversion_source(), (dir / "foreign.db").string(),
                                 kesta::dbtool::byte_order::both, kesta::dbtool::byte_order::native);
  const auto original = read_bytes(dir / "foreign.db");
  fs::remove(dir / "foreign.db");
  write_text(dir / "answer", "y\n");
  const std::string copy = "file.db.before-byteflip";
  const std::string finished = copy + ".done";
  auto reset = [&] {
    write_bytes(dir / "file.db", original);
    fs::remove(dir / copy);
    fs::remove(dir / finished);
    write_text(dir / "errlog", "");
  };
  const std::string command = "env -u DBPATH -u DBNAME KESTA=" + shell_quoted(KESTA_BINARY_DIR "/data") + " " +
                              std::string(BYTEFLIP_FAULTS) + " file.db <answer";
  reset();
  child_result clean_run = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
  ASSERT_EQ(clean_run.status, 0) << clean_run.err;
  const auto converted = read_bytes(dir / "file.db");
  ASSERT_NE(converted, original);
  int runs = walk(command, dir, reset, [&](const fault& f, const child_result& result) {
    std::string why = describe(f, result);
    std::string log = read_text(dir / "errlog");
    EXPECT_TRUE(std::regex_match(log, whole_entries)) << why << "\nerrlog: " << log;
    const auto now = read_bytes(dir / "file.db");
    bool has_copy = fs::exists(dir / copy);
    if (has_copy) {
      EXPECT_TRUE(read_bytes(dir / copy) == original) << why << ": the copy is not the original";
    }
    bool has_finished = fs::exists(dir / finished);
    if (has_finished) {
      EXPECT_TRUE(read_bytes(dir / finished) == original) << why << ": the finished copy is not the original";
      EXPECT_TRUE(now == converted) << why << ": a copy named finished beside a file that is not";
    }
    if (now != original && now != converted) {
      EXPECT_TRUE(has_copy) << why << ": half converted, no copy";
    }
    std::vector<std::string> expected = {"answer", "errlog", "file.db"};
    if (has_copy) expected.push_back(copy);
    if (has_finished) expected.push_back(finished);
    EXPECT_EQ(files_of(dir), expected) << why;
    switch (result.status) {
      case 0:
        EXPECT_TRUE(now == converted) << why << ": a wrong conversion";
        EXPECT_FALSE(has_copy) << why;
        EXPECT_FALSE(has_finished) << why << ": a success that leaves the copy";
        break;
      case 1:  // a message of byteflip's own, the last thing it wrote
        EXPECT_TRUE(result.err.size() > 1 && result.err.back() == '\n') << why;
        EXPECT_FALSE(result.err.ends_with("Corrupted data base header\n") ||
                     result.err.ends_with("Data base is corrupted, or has too many record types.\n"))
            << why << ": a failed call is taken for a damaged file";
        EXPECT_EQ(result.err.find("Process complete."), result.err.rfind("Process complete.")) << why;
        if ((has_copy || has_finished) && now == converted) {  // done, but the copy is still there: said so
          EXPECT_TRUE(result.err.find("The safety copy " + copy + " is kept.\n") != std::string::npos ||
                      result.err.find("Cannot remove the safety copy " + copy + ": ") != std::string::npos ||
                      result.err.find("Cannot remove the safety copy " + finished + ": ") != std::string::npos ||
                      result.err.find("Cannot tell whether the safety copy " + finished + " was removed: ") !=
                          std::string::npos)
              << why;
        }
        if (result.err.find("was not modified") != std::string::npos) {
          EXPECT_TRUE(now == original) << why;
          EXPECT_FALSE(has_copy) << why;
        }
        break;
      case 99:  // reported: in the log, or on standard error without an entry
        // The notice of a record-layer report, or the catalogue's of a failed open, or its
        // numbers when the catalogue itself is what could not be read.
        EXPECT_TRUE(result.err.find("Please check the error log.") != std::string::npos ||
                    result.err.find("The error log errlog in the database directory") != std::string::npos ||
                    result.err.find("Message number 5.") != std::string::npos)
            << why;
        EXPECT_TRUE(!log.empty() || result.err.find("Notes: ") != std::string::npos) << why << ": no entry";
        break;
      default:
        ADD_FAILURE() << why << ": no such end of byteflip";
    }
  });
  EXPECT_GT(runs, 30);
}

// Where the file system has no nameless files, the safety copy is made
// under a second name first; when that name cannot be removed, the run
// still converts, and says at its end that the name is left.
TEST(host_fault_walk, byteflip_says_when_a_second_name_of_the_copy_is_left) {
  temp_dir dir{"kesta_faults"};
  kesta::dbtool::create_database(conversion_source(), (dir / "file.db").string(), kesta::dbtool::byte_order::both,
                                 kesta::dbtool::byte_order::native);
  const auto original = read_bytes(dir / "file.db");
  write_text(dir / "answer", "y\n");
  const std::string command = "env -u DBPATH -u DBNAME " + std::string(BYTEFLIP_FAULTS) + " file.db <answer";
  auto reset = [&] {
    write_bytes(dir / "file.db", original);
    for (const char* leftover : {"file.db.before-byteflip", "file.db.before-byteflip.partial"})
      fs::remove(dir / leftover);
  };
  // The call that opens the nameless copy: the last open before the copy's clone.
  reset();
  std::vector<std::string> calls = walk_calls_of(command, dir);
  auto clone = std::find(calls.begin(), calls.end(), "clone");
  ASSERT_NE(clone, calls.end());
  const long nameless = std::find(std::make_reverse_iterator(clone), calls.rend(), "open").base() - calls.begin();
  // With that open refused as a file system without nameless files does,
  reset();
  fs::path log = dir / "calls.log";
  fs::remove(log);
  run_child("cd " + shell_quoted(dir.path().string()) + " && KESTA_HOST_FAULT=" + std::to_string(nameless) +
                ":95 KESTA_HOST_CALL_LOG=" + shell_quoted(log.string()) + " " + command,
            dir.path());
  // the copy's second name goes at the first unlink after the copy's mode
  // is set (the unlink before it clears a name left by an earlier copy).
  std::vector<std::string> named = read_lines(log);
  auto mode = std::find(named.begin() + nameless, named.end(), "fchmod");
  ASSERT_NE(mode, named.end());
  const long second_name = std::find(mode, named.end(), "unlink") - named.begin() + 1;
  ASSERT_LE(second_name, static_cast<long>(named.size()));
  reset();
  child_result result = run_with_fault(command, dir, std::to_string(nameless) + ":95," + std::to_string(second_name) + ":5");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(dir / "file.db.before-byteflip.partial"));
  EXPECT_FALSE(fs::exists(dir / "file.db.before-byteflip"));
  EXPECT_TRUE(result.err.ends_with("file.db.before-byteflip.partial, a second name of the safety copy, could not be "
                                   "removed; it holds file.db as it was. Remove it.\n"))
      << result.err;
  // The next copy removes it.
  write_bytes(dir / "file.db", original);
  child_result again = run_child("cd " + shell_quoted(dir.path().string()) + " && KESTA_HOST_FAULT=" +
                                     std::to_string(nameless) + ":95 " + command,
                                 dir.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(fs::exists(dir / "file.db.before-byteflip.partial"));
}

// IDXFIX on a converted file while any one call fails: it ends with the
// rebuilt table, or with one line that says whether the table was left half
// written; a half-written table is mended by the next run, and nothing
// outside the table ever changes.
TEST(host_fault_walk, idxfix_on_a_converted_file) {
  temp_dir dir{"kesta_faults"};
  const char* const source = R"({"header": {"hash_slots": 23}, "record_types": [
    {"name": "CUST", "key_field": "NO", "records": [{"fields": {"NO": "C1"}}, {"free": true}, {"fields": {"NO": "C3"}}]},
    {"name": "ITEM", "key_field": "INO", "records": [{"fields": {"INO": 70000}}, {"fields": {"INO": -5}}]}],
    "fields": [{"name": "NO", "record_type": "CUST", "type": 5, "length": 2},
               {"name": "INO", "record_type": "ITEM", "type": 4}]})";
  kesta::dbtool::create_database(source, (dir / "file.db").string(),
                                 kesta::dbtool::byte_order::both, kesta::dbtool::byte_order::native);
  write_text(dir / "answer", "y\n");
  child_result flip = run_child("cd " + shell_quoted(dir.path().string()) + " && env -u DBPATH -u DBNAME " +
                                    std::string(BYTEFLIP_FAULTS) + " file.db <answer",
                                dir.path());
  ASSERT_EQ(flip.status, 0) << flip.err;
  fs::remove(dir / "answer");
  const auto converted = read_bytes(dir / "file.db");
  const std::string command = "env -u DBPATH " + std::string(IDXFIX_FAULTS) + " file.db";
  auto reset = [&] { write_bytes(dir / "file.db", converted); };
  reset();
  child_result clean_run = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
  ASSERT_EQ(clean_run.status, 0) << clean_run.err;
  const auto rebuilt = read_bytes(dir / "file.db");
  ASSERT_NE(rebuilt, converted);
  kesta::db_header h{};
  kesta::read_header(converted.data(), h);
  const auto table_from = static_cast<std::size_t>(2 * h.HTLSTRT), table_to = static_cast<std::size_t>(2 * h.HTLEND);
  int runs = walk(command, dir, reset, [&](const fault& f, const child_result& result) {
    std::string why = describe(f, result);
    const auto now = read_bytes(dir / "file.db");
    ASSERT_EQ(now.size(), converted.size()) << why;
    for (std::size_t i = 0; i < now.size(); ++i)
      if (i < table_from || i >= table_to) {
        ASSERT_EQ(now[i], converted[i]) << why << ": byte " << i << " changed";
      }
    if (result.status == 0) {
      EXPECT_TRUE(now == rebuilt) << why << ": a wrong table";
      return;
    }
    EXPECT_EQ(result.status, 1) << why;
    EXPECT_EQ(result.err.rfind("IDXFIX: ", 0), 0u) << why;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << why;
    if (result.err.find("(nothing was written)") != std::string::npos) {
      EXPECT_TRUE(now == converted) << why << ": said to write nothing, wrote";
      EXPECT_EQ(result.err.find("it is not a database"), std::string::npos) << why << ": a failed call taken for damage";
    } else if (now != converted && now != rebuilt) {
      EXPECT_NE(result.err.find("running IDXFIX file.db again mends it"), std::string::npos) << why;
    }
    // Whatever was left, the next run mends it.
    child_result again = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
    EXPECT_EQ(again.status, 0) << why << ": the run after it: " << again.err;
    EXPECT_TRUE(read_bytes(dir / "file.db") == rebuilt) << why << ": not mended by the next run";
  });
  EXPECT_GT(runs, 10);
}

// zetc replacing a database while any one call fails: at the database's
// name there is the old file or the whole new one, never a part, and no
// temporary file is left beside it.
TEST(host_fault_walk, zetc_writing_a_database) {
  temp_dir dir{"kesta_faults"};
  const std::string old_source = "record OLD \"Old\"\n  field A integer \"A\"\nend\n";
  const std::string new_source = "hash 31\nrecord CUST \"Customers\"\n  key CUSTNO\n"
                                 "  field CUSTNO text 4 \"Customer number\"\n"
                                 "  field BALANCE money \"Balance\"\nend\n"
                                 "record ORDER \"Orders\"\n  field QTY integer \"Quantity\"\nend\n"
                                 "link CUST ORDER\n";
  const std::string command = "env -u DBNAME " + std::string(ZETC_FAULTS) + " fields.zet zet.err";
  auto compile = [&](const std::string& source) {
    write_text(dir / "fields.zet", source);
    fs::remove(dir / "file.db");
    child_result r = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
    EXPECT_EQ(r.status, 0) << r.err << read_text(dir / "zet.err");
    return read_bytes(dir / "file.db");
  };
  const auto old_db = compile(old_source);
  const auto new_db = compile(new_source);
  ASSERT_NE(old_db, new_db);
  auto reset = [&] {
    write_bytes(dir / "file.db", old_db);
    write_text(dir / "zet.err", "old errors\n");
  };
  walk(command, dir, reset, [&](const fault& f, const child_result& result) {
    std::string why = describe(f, result);
    const auto now = read_bytes(dir / "file.db");
    EXPECT_TRUE(now == old_db || now == new_db) << why << ": a part of a database";
    EXPECT_EQ(read_text(dir / "fields.zet"), new_source) << why;
    EXPECT_EQ(files_of(dir), (std::vector<std::string>{"fields.zet", "file.db", "zet.err"})) << why;
    std::string errors = read_text(dir / "zet.err");
    switch (result.status) {
      case 0:  // the new database; an error file that failed after it is a warning
        EXPECT_TRUE(now == new_db) << why;
        EXPECT_EQ(errors, "") << why;
        EXPECT_TRUE(result.err.empty() ||
                    (result.err.rfind("zetc: warning: cannot write the error file zet.err: ", 0) == 0 &&
                     result.err.find("; the database was written\n") != std::string::npos))
            << why;
        break;
      case 1:  // the old database, and why in the error file, or on standard error when that failed
        EXPECT_TRUE(now == old_db) << why << ": status 1 with the new database in place";
        EXPECT_TRUE(errors.rfind("zetc: error: ", 0) == 0 ||
                    result.err.rfind("zetc: cannot write the error file zet.err: ", 0) == 0)
            << why << "\nzet.err: " << errors;
        break;
      default:
        ADD_FAILURE() << why << ": no such end of zetc";
    }
  });
}

// zetc finding an error while any one call fails: the error file holds the
// error, or the source that could not be read, or standard error says the
// error file could not be written; the database stays as it was.
TEST(host_fault_walk, zetc_writing_its_error_file) {
  temp_dir dir{"kesta_faults"};
  write_text(dir / "fields.zet", "record A \"A\"\n  field X nosuch \"X\"\nend\n");
  const std::string command = "env -u DBNAME " + std::string(ZETC_FAULTS) + " fields.zet zet.err";
  child_result clean = run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, dir.path());
  ASSERT_EQ(clean.status, 1);
  const std::string reported = read_text(dir / "zet.err");
  ASSERT_EQ(reported.rfind("fields.zet:2:11: error: unknown type \"nosuch\"", 0), 0u) << reported;
  auto reset = [&] {
    write_text(dir / "file.db", "old bytes");
    write_text(dir / "zet.err", "old errors\n");
  };
  walk(command, dir, reset, [&](const fault& f, const child_result& result) {
    std::string why = describe(f, result);
    EXPECT_EQ(result.status, 1) << why;
    EXPECT_EQ(read_text(dir / "file.db"), "old bytes") << why;
    std::string errors = read_text(dir / "zet.err");
    EXPECT_TRUE(errors == reported ||
                errors.rfind("zetc: error: cannot read the source fields.zet: ", 0) == 0 ||
                result.err.rfind("zetc: cannot write the error file zet.err: ", 0) == 0)
        << why << "\nzet.err: " << errors;
  });
}

// A program that opens a file and starts a child: a spawn that fails is the
// only -1, and then nothing ran.
TEST(host_fault_walk, open_and_spawn) {
  temp_dir dir{"kesta_faults"};
  auto reset = [&] {
    write_text(dir / "file", "bytes");
    fs::remove(dir / "file.in");
  };
  walk(std::string(HANDLE_PROBE_FAULTS) + " file", dir, reset,
       [&](const fault& f, const child_result& result) {
    std::string why = describe(f, result);
    bool ran = fs::exists(dir / "file.in");
    switch (result.status) {
      case 0: EXPECT_TRUE(ran) << why; break;
      case 41: EXPECT_EQ(f.kind, "open") << why; break;   // the file could not be opened
      case 42:  // the child could not be started
        EXPECT_EQ(f.kind, "spawn") << why;
        EXPECT_FALSE(ran) << why;
        break;
      default: ADD_FAILURE() << why;
    }
    EXPECT_EQ(read_text(dir / "file"), "bytes") << why;
  });
}

}  // namespace
