// Two programs on one file: byteflip holds the file from before it reads
// the header until it ends, so a second run is refused at once and never
// converts a converted file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/wait.h>

#include "byteflip_fixture.h"
#include "conversion_source.h"

namespace kesta_test {
namespace {

// Each test sets two processes against one file.db and judges the outcome by exit status, error
// text and a byte comparison of the file. The first makes the overlap certain by leaving one run
// waiting at its question. The other two start both processes from one shell line for 40 rounds,
// so their checks accept each permitted outcome instead of one fixed order. Those rounds start
// from the unconverted bytes and compare with a reference conversion made beforehand with no other
// program running.
const std::string copy_name = std::string("file.db") + copy_suffix;
const std::string in_use = "Cannot open file.db: another program is using it\n";

// A byteflip on `dir`/file.db that waits at its question until `close`.
struct waiting_run {
  // Write end of the child's standard input; non-null means the child has still to be waited for.
  std::FILE* input = nullptr;
  fs::path err;

  explicit waiting_run(const fs::path& dir) : err(beside(dir, ".err")) {
    std::string command = "cd " + shell_quoted(dir.string()) + " && exec env -u DBPATH -u DBNAME -u KESTA " +
                          byteflip_program + " file.db 2>" + shell_quoted(err.string());
    input = popen(command.c_str(), "w");
  }
  bool asking() const {
    for (int wait = 0; wait < 200; ++wait) {
      if (read_text(err).find("Proceed? (y or n) ") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Answers `answer`; the exit status.
  int close(const std::string& answer) {
    std::fputs(answer.c_str(), input);
    int status = pclose(input);
    input = nullptr;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ~waiting_run() {
    if (input != nullptr) pclose(input);
    fs::remove(err);
  }
};

TEST(sharing, a_second_run_while_one_asks_is_refused_at_once) {
  temp_dir dir("byteflip_held");
  build_in_order(dir / "file.db", conversion_source(), byte_order::both);
  auto original = read_bytes(dir / "file.db");
  waiting_run first(dir.path());
  ASSERT_NE(first.input, nullptr);
  ASSERT_TRUE(first.asking()) << read_text(first.err);

  for (const char* args : {"file.db", "-v file.db"}) {
    SCOPED_TRACE(args);
    // The "y" is supplied although no question is expected: a run that got past the refusal would
    // convert, and the byte comparison below would show it.
    child_result second = run_byteflip(dir.path(), args, "y\n");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, in_use) << "refused before the header is read";
    EXPECT_EQ(second.out, "");
  }
  EXPECT_EQ(read_bytes(dir / "file.db"), original);
  EXPECT_FALSE(fs::exists(dir / copy_name));

  // The refused runs must not have disturbed the first, which still converts. The run after it
  // then gets in and ends with 0, not the 1 of a refusal.
  EXPECT_EQ(first.close("y\n"), 0) << read_text(first.err);
  child_result after = run_byteflip(dir.path(), "file.db", "y\n");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.err.find("does not need its bytes or words swabbed"), std::string::npos) << after.err;
}

// Started together a few dozen times: one converts, the other is refused
// or finds nothing left to convert; the file is converted once.
TEST(sharing, two_runs_started_together_convert_the_file_once) {
  temp_dir source_dir("byteflip_pair_source");
  build_in_order(source_dir / "file.db", conversion_source(), byte_order::both);
  const auto original = read_bytes(source_dir / "file.db");
  std::vector<std::uint8_t> clean;
  {
    temp_dir clean_dir("byteflip_pair_clean");
    write_bytes(clean_dir / "file.db", original);
    ASSERT_EQ(run_byteflip(clean_dir.path(), "file.db", "y\n").status, 0);
    clean = read_bytes(clean_dir / "file.db");
  }
  temp_dir dir("byteflip_pair");
  fs::path out = folder_beside(dir.path(), "_pair");
  write_text(out / "y", "y\n");
  auto one = [&](int n) {
    std::string o = (out / std::to_string(n)).string();
    return "(env -u DBPATH -u DBNAME -u KESTA " + std::string(byteflip_program) + " file.db <" +
           shell_quoted((out / "y").string()) + " 2>" + shell_quoted(o + ".err") + "; echo $? >" +
           shell_quoted(o + ".status") + ") &";
  };
  const std::string pair = "cd " + shell_quoted(dir.path().string()) + " && { " + one(1) + " " + one(2) + " wait; }";
  int refused = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    write_bytes(dir / "file.db", original);
    ASSERT_EQ(std::system(pair.c_str()), 0);
    int converted = 0;
    for (int n : {1, 2}) {
      int status = std::atoi(read_text(out / (std::to_string(n) + ".status")).c_str());
      std::string err = read_text(out / (std::to_string(n) + ".err"));
      if (status == 0 && err.find("Process complete.") != std::string::npos) {
        ++converted;
      } else if (status == 1) {
        EXPECT_EQ(err, in_use);
        ++refused;
      } else {
        EXPECT_EQ(status, 0) << err;
        EXPECT_NE(err.find("does not need its bytes or words swabbed"), std::string::npos) << err;
      }
    }
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(read_bytes(dir / "file.db"), clean) << "converted once, and whole";
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"file.db"});
  }
  std::printf("refused at once in %d of 40 rounds\n", refused);
}

}  // namespace
}  // namespace kesta_test

#include "support/atlook_records.h"

namespace kesta_test {
namespace {

// ATLOOK started together with a conversion, a few dozen times: it answers
// from a whole dictionary (the converted one: the answers are those of the
// native file) or ends without answers; byteflip converts, or is refused
// while ATLOOK holds the file. Never a wrong answer with status 0.
TEST(sharing, atlook_reading_while_byteflip_converts_never_answers_wrong) {
  temp_dir source_dir("byteflip_atlook_source");
  build_in_order(source_dir / "file.db", conversion_source(), byte_order::both);
  const auto original = read_bytes(source_dir / "file.db");
  temp_dir dir("byteflip_atlook");
  fs::path out = folder_beside(dir.path(), "_pair");
  std::string requests;
  for (const auto& [record, field] : std::vector<std::pair<std::string, std::string>>{
           {"CUST", "CUSTNO"}, {"CUST", "CITY"}, {"CUST", "BALANCE"}, {"ORDER", "TOTAL"}, {"EMPTY", "NOTE"}})
    requests += atlook_request(record, field);
  write_text(out / "req", requests);
  write_text(out / "y", "y\n");
  const std::string atlook = "env -u DBNAME -u KESTA DBPATH=. " + std::string(ATLOOK_PROGRAM) + " " +
                             shell_quoted((out / "req").string()) + " " + shell_quoted((out / "ans").string());

  // The answers of the file once converted, ATLOOK alone.
  write_bytes(dir / "file.db", original);
  ASSERT_EQ(run_byteflip(dir.path(), "file.db", "y\n").status, 0);
  const auto clean = read_bytes(dir / "file.db");
  ASSERT_EQ(run_child("cd " + shell_quoted(dir.path().string()) + " && " + atlook, out).status, 0);
  const std::string right = read_text(out / "ans");
  ASSERT_EQ(right.size(), 5u * 4);
  ASSERT_EQ(right.substr(0, 4), atlook_answer(5, 5));

  // ATLOOK starts up to 40 ms after byteflip: before its lock, during the
  // conversion, and after it.
  auto pair = [&](int round) {
    return "cd " + shell_quoted(dir.path().string()) + " && { (env -u DBPATH -u DBNAME -u KESTA " +
           byteflip_program + " file.db <" + shell_quoted((out / "y").string()) + " >/dev/null 2>" +
           shell_quoted((out / "b.err").string()) + "; echo $? >" + shell_quoted((out / "b.status").string()) +
           ") & (sleep 0.0" + std::to_string(round % 5) + "; " + atlook + " 2>" +
           shell_quoted((out / "a.err").string()) + "; echo $? >" + shell_quoted((out / "a.status").string()) +
           ") & wait; }";
  };
  int answered = 0, refused = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    write_bytes(dir / "file.db", original);
    fs::remove(out / "ans");
    ASSERT_EQ(std::system(pair(round).c_str()), 0);
    int flip = std::atoi(read_text(out / "b.status").c_str());
    int look = std::atoi(read_text(out / "a.status").c_str());
    if (flip == 0) {
      EXPECT_EQ(read_bytes(dir / "file.db"), clean);
    } else {
      EXPECT_EQ(flip, 1) << read_text(out / "b.err");
      EXPECT_EQ(read_text(out / "b.err"), in_use);
      EXPECT_EQ(read_bytes(dir / "file.db"), original);
      ++refused;
    }
    if (look == 0) {
      EXPECT_EQ(read_text(out / "ans"), right) << "a wrong answer with status 0";
      ++answered;
    }
    EXPECT_FALSE(fs::exists(dir / copy_name));
  }
  std::printf("ATLOOK answered in %d of 40 rounds; byteflip was refused in %d\n", answered, refused);
  EXPECT_GT(answered, 0) << "ATLOOK never came after a conversion: the rounds show nothing";
}

}  // namespace
}  // namespace kesta_test
