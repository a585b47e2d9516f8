// The safety copy: whatever stops a conversion half-way, the original bytes
// are beside the file, and the next run says how to get them back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/wait.h>

#include "byteflip_fixture.h"
#include "conversion_source.h"
#include "format/layout.h"

namespace kesta_test {
namespace {

using namespace kesta;

const std::string copy_name = std::string("file.db") + copy_suffix;

// The file as a complete conversion makes it.
std::vector<std::uint8_t> converted(const std::vector<std::uint8_t>& foreign) {
  temp_dir clean("byteflip_clean");
  write_bytes(clean / "file.db", foreign);
  child_result result = run_byteflip(clean.path(), "file.db", "y\n");
  EXPECT_EQ(result.status, 0) << result.err;
  return read_bytes(clean / "file.db");
}

TEST(safety_copy, a_stop_in_any_phase_leaves_the_original_and_the_next_run_refuses_until_it_is_restored) {
  struct row {
    std::string stop;        // stop point of the test variant
    bool reported;           // a failure reported there, else a kill
    int status;
    const char* why;
  };
  const row rows[] = {
      {"copy", false, 128 + 9, "killed after the copy, before phase I"},
      {"I", false, 128 + 9, "killed in phase I"},
      {"II", false, 128 + 9, "killed in phase II"},
      {"III", false, 128 + 9, "killed in phase III"},
      {"III", true, 99, "a failure reported in phase III"},
  };
  temp_dir source_dir("byteflip_source");
  build_in_order(source_dir / "file.db", conversion_source(), byte_order::both);
  auto foreign = read_bytes(source_dir / "file.db");
  auto clean = converted(foreign);
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    temp_dir dir("byteflip_stop");
    auto original = foreign;
    write_bytes(dir / "file.db", original);
    environment env;
    env[r.reported ? "BYTEFLIP_REPORT_AT" : "BYTEFLIP_STOP_AT"] = r.stop;
    child_result stopped = run_byteflip(dir.path(), "file.db", "y\n", env, byteflip_variant);
    ASSERT_EQ(stopped.status, r.status) << stopped.err;
    ASSERT_TRUE(fs::exists(dir / copy_name));
    EXPECT_EQ(read_bytes(dir / copy_name), original);
    if (r.stop != "copy") {
      EXPECT_NE(read_bytes(dir / "file.db"), original) << "stopped half-way";
    }

    auto half_done = read_bytes(dir / "file.db");
    child_result refused = run_byteflip(dir.path(), "file.db", "y\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("A safety copy of file.db from a conversion that did not finish exists"),
              std::string::npos) << refused.err;
    EXPECT_EQ(read_bytes(dir / "file.db"), half_done);

    // The restore the message gives, then a complete conversion.
    std::string restore = "\tcp " + copy_name + " file.db && rm " + copy_name + "\n";
    ASSERT_NE(refused.err.find(restore), std::string::npos) << refused.err;
    ASSERT_EQ(run_child("cd " + shell_quoted(dir.path().string()) + " && " + restore, dir.path()).status, 0);
    EXPECT_EQ(read_bytes(dir / "file.db"), original);
    child_result again = run_byteflip(dir.path(), "file.db", "y\n");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_bytes(dir / "file.db"), clean);
    EXPECT_FALSE(fs::exists(dir / copy_name));
  }
}

TEST(safety_copy, a_symbolic_link_and_the_files_own_name_find_the_same_copy) {
  struct row {
    std::string stopped_through, next_through;
    const char* why;
  };
  const row rows[] = {
      {"lnk/l.db", "file.db", "stopped through the link, run again by the file's name"},
      {"file.db", "lnk/l.db", "stopped by the file's name, run again through the link"},
  };
  temp_dir source_dir("byteflip_link_source");
  build_in_order(source_dir / "file.db", conversion_source(), byte_order::both);
  auto original = read_bytes(source_dir / "file.db");
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    temp_dir dir("byteflip_link");
    write_bytes(dir / "file.db", original);
    fs::create_directory(dir / "lnk");
    fs::create_symlink("../file.db", dir / "lnk" / "l.db");
    child_result stopped = run_byteflip(dir.path(), r.stopped_through, "y\n", {{"BYTEFLIP_STOP_AT", "I"}},
                                        byteflip_variant);
    ASSERT_EQ(stopped.status, 128 + 9) << stopped.err;
    EXPECT_EQ(files_in(dir / "lnk"), std::vector<std::string>{"l.db"}) << "the copy lies by the file";
    ASSERT_EQ(read_bytes(dir / copy_name), original);

    auto half_done = read_bytes(dir / "file.db");
    child_result refused = run_byteflip(dir.path(), r.next_through, "y\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("from a conversion that did not finish exists"), std::string::npos) << refused.err;
    EXPECT_EQ(read_bytes(dir / "file.db"), half_done);
  }
}

TEST(safety_copy, interrupt_term_hangup_and_pipe_wait_until_the_conversion_is_done) {
  temp_dir dir("byteflip_signals");
  build_in_order(dir / "file.db", conversion_source(), byte_order::both);
  auto clean = converted(read_bytes(dir / "file.db"));
  for (const char* where : {"copy", "I", "II", "III"}) {
    SCOPED_TRACE(where);
    build_in_order(dir / "file.db", conversion_source(), byte_order::both);
    child_result result =
        run_byteflip(dir.path(), "file.db", "y\n", {{"BYTEFLIP_SIGNAL_AT", where}}, byteflip_variant);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_bytes(dir / "file.db"), clean);
    EXPECT_FALSE(fs::exists(dir / copy_name));
  }
}

// Sent from outside while byteflip waits at its question: nothing has been
// touched yet, so each signal ends it as it ends any program, and the file
// is as it was, with no copy made.
TEST(safety_copy, a_signal_at_the_question_ends_it_before_anything_is_changed) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    temp_dir dir("byteflip_asked");
    build_in_order(dir / "file.db", conversion_source(), byte_order::both);
    auto original = read_bytes(dir / "file.db");
    // Standard input is a pipe this test holds open and never writes.
    std::string command = "cd " + shell_quoted(dir.path().string()) +
                          " && exec env -u DBPATH -u DBNAME -u KESTA sh -c 'echo $$ > ../" +
                          dir.path().filename().string() + ".pid; exec " + byteflip_program +
                          " file.db 2>../" + dir.path().filename().string() + ".err'";
    std::FILE* input = popen(command.c_str(), "w");
    ASSERT_NE(input, nullptr);
    fs::path err = beside(dir.path(), ".err");
    fs::path pid = beside(dir.path(), ".pid");
    for (int wait = 0; wait < 200 && read_text(err).find("Proceed? (y or n) ") == std::string::npos; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(read_text(err).find("Proceed? (y or n) "), std::string::npos) << read_text(err);
    ASSERT_EQ(kill(std::atoi(read_text(pid).c_str()), signal_number), 0);
    int status = pclose(input);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(read_bytes(dir / "file.db"), original);
    EXPECT_FALSE(fs::exists(dir / copy_name));
    fs::remove(err);
    fs::remove(pid);
  }
}

// A foreign file cut short anywhere, in any order: refused before the
// question (by the header test, or as shorter than its schema), with the
// file untouched and no copy; or, cut only where nothing lies, converted.
TEST(safety_copy, a_file_cut_short_is_refused_before_the_question) {
  int too_short = 0;
  for (byte_order order : {byte_order::both, byte_order::words, byte_order::bytes}) {
    temp_dir source_dir("byteflip_source");
    build_in_order(source_dir / "file.db", conversion_source(), order);
    const auto whole = read_bytes(source_dir / "file.db");
    const long size = static_cast<long>(whole.size());
    const long x = text_area_x(3, 15, 2), y = text_area_y(3, 15, 2);
    const long cuts[] = {0, 1, HDR_NREC + 1, HDR_SDAREA, HDR_SDAREA + 3, HEADER_SIZE - 1, descriptor_position(2) + 5,
                         schema_start(3) + 10, x + 2, y + 6, size / 2, size - 700, size - 1};
    for (long cut : cuts) {
      SCOPED_TRACE("order " + std::to_string(static_cast<int>(order)) + ", cut at " + std::to_string(cut));
      temp_dir dir("byteflip_cut");
      std::vector<std::uint8_t> original(whole.begin(), whole.begin() + cut);
      write_bytes(dir / "file.db", original);
      write_text(dir / "errlog", "");
      child_result result = run_byteflip(dir.path(), "file.db", "y\n", {}, byteflip_variant);
      EXPECT_FALSE(fs::exists(dir / copy_name));
      if (result.status == 0) {
        EXPECT_GT(cut, y) << "converted although its dictionary is cut";
        continue;
      }
      EXPECT_EQ(result.status, 1) << result.err;
      EXPECT_EQ(result.err.find("Proceed?"), std::string::npos) << "refused only after the question";
      EXPECT_TRUE(result.err.ends_with("Corrupted data base header\n") ||
                  result.err.ends_with("Data base is corrupted, or has too many record types.\n") ||
                  result.err.find("file.db is shorter than its schema says: it holds " + std::to_string(cut) +
                                  " bytes, and ") != std::string::npos)
          << result.err;
      EXPECT_EQ(read_bytes(dir / "file.db"), original);
      EXPECT_EQ(read_text(dir / "errlog"), "");
      if (result.err.find("shorter than its schema") != std::string::npos) ++too_short;
    }
  }
  EXPECT_GE(too_short, 12) << "cuts past the header are found by the schema's extent";
}

TEST(safety_copy, when_the_copy_cannot_be_made_nothing_is_changed) {
  struct row {
    std::string before;   // shell commands before byteflip, in its folder
    std::string cause;
    const char* why;
  };
  const row rows[] = {
      {"ln -s nowhere " + copy_name + " &&", "File exists", "the copy's name is taken by a dangling link"},
      {"trap '' XFSZ; ulimit -f 4;", "File too large", "no room for the copy"},
      {"ulimit -f 4;", "File too large", "no room, and the signal that says so not ignored"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    temp_dir dir("byteflip_nocopy");
    build_in_order(dir / "file.db", conversion_source(), byte_order::both);
    auto original = read_bytes(dir / "file.db");
    child_result result = run_byteflip(dir.path(), "file.db", "y\n", {}, byteflip_program, r.before);
    EXPECT_EQ(result.status, 1);
    std::string tail = "Proceed? (y or n) Cannot make the safety copy " + copy_name + ": " + r.cause +
                       "\nfile.db was not modified.\n";
    ASSERT_GE(result.err.size(), tail.size());
    EXPECT_EQ(result.err.substr(result.err.size() - tail.size()), tail);
    EXPECT_EQ(read_bytes(dir / "file.db"), original);
    EXPECT_FALSE(fs::is_regular_file(dir / copy_name)) << "no partial copy is left";
  }
}

}  // namespace
}  // namespace kesta_test

namespace kesta_test {
namespace {

using namespace kesta;

const std::string finished_name = copy_name + ".done";

// Killed once the converted file is on the disk but before the copy is
// gone: the next run says the conversion finished, and each way it offers
// (remove the copy; restore it and convert again) ends right.
TEST(safety_copy, a_kill_after_the_conversion_is_complete_is_told_as_finished) {
  temp_dir source_dir("byteflip_source");
  build_in_order(source_dir / "file.db", conversion_source(), byte_order::both);
  auto original = read_bytes(source_dir / "file.db");
  auto clean = converted(original);
  for (const char* stop : {"complete", "done"}) {
    for (bool restore : {false, true}) {
      SCOPED_TRACE(std::string(stop) + (restore ? ", then restored" : ", then the copy removed"));
      temp_dir dir("byteflip_finished");
      write_bytes(dir / "file.db", original);
      child_result stopped = run_byteflip(dir.path(), "file.db", "y\n", {{"BYTEFLIP_STOP_AT", stop}}, byteflip_variant);
      ASSERT_EQ(stopped.status, 128 + 9) << stopped.err;
      EXPECT_EQ(read_bytes(dir / "file.db"), clean);
      EXPECT_FALSE(fs::exists(dir / copy_name));
      ASSERT_EQ(read_bytes(dir / finished_name), original);

      child_result told = run_byteflip(dir.path(), "file.db", "y\n");
      EXPECT_EQ(told.status, 1);
      std::string remove = "\trm " + finished_name + "\n";
      std::string put_back = "\tcp " + finished_name + " file.db && rm " + finished_name + "\n";
      EXPECT_EQ(told.err, "The conversion of file.db finished, but its safety copy was not removed: " + finished_name +
                              "\nThe copy holds the file as it was before the conversion. Remove it:\n" + remove +
                              "or, to convert the file again, restore it first:\n" + put_back);
      EXPECT_EQ(read_bytes(dir / "file.db"), clean);

      const std::string& command = restore ? put_back : remove;
      ASSERT_EQ(run_child("cd " + shell_quoted(dir.path().string()) + " && " + command, source_dir.path()).status, 0);
      child_result again = run_byteflip(dir.path(), "file.db", "y\n");
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(read_bytes(dir / "file.db"), clean);
      EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"file.db"});
    }
  }
}

// A header that reads right is no sign of a finished conversion: phase III
// (and, for bytes alone, everything after phase I) runs with the header in
// this machine's order. Such a copy is still the one to restore.
TEST(safety_copy, a_stop_in_the_last_phase_is_not_taken_for_a_finished_conversion) {
  for (byte_order order : {byte_order::both, byte_order::bytes, byte_order::words}) {
    SCOPED_TRACE(static_cast<int>(order));
    temp_dir dir("byteflip_last_phase");
    build_in_order(dir / "file.db", conversion_source(), order);
    auto original = read_bytes(dir / "file.db");
    child_result stopped = run_byteflip(dir.path(), "file.db", "y\n", {{"BYTEFLIP_STOP_AT", "III"}}, byteflip_variant);
    ASSERT_EQ(stopped.status, 128 + 9) << stopped.err;
    child_result told = run_byteflip(dir.path(), "file.db", "y\n");
    EXPECT_EQ(told.status, 1);
    EXPECT_NE(told.err.find("from a conversion that did not finish exists: " + copy_name), std::string::npos)
        << told.err;
    EXPECT_NE(told.err.find("(file.db reads in this machine's order already, but its records may be half converted.)"),
              std::string::npos)
        << told.err;
    EXPECT_EQ(told.err.find("finished, but"), std::string::npos);
    EXPECT_EQ(read_bytes(dir / copy_name), original);
  }
}

// An interrupt (or SIGTERM, SIGHUP) before the first write ends the run:
// status 128 + the signal, one line, the file untouched and no copy left.
TEST(safety_copy, an_interrupt_during_the_copy_ends_the_run_with_nothing_changed) {
  struct row {
    const char* where;
    const char* why;
  };
  const row rows[] = {
      {"copying", "while the copy is made"},
      {"copied", "after the copy, before the first write"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    temp_dir dir("byteflip_interrupted");
    build_in_order(dir / "file.db", conversion_source(), byte_order::both);
    auto original = read_bytes(dir / "file.db");
    // The test point sends the interrupt first, then SIGTERM, SIGHUP and SIGPIPE.
    child_result result = run_byteflip(dir.path(), "file.db", "y\n", {{"BYTEFLIP_SIGNAL_AT", r.where}}, byteflip_variant);
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_TRUE(result.err.ends_with("Proceed? (y or n) Interrupted: file.db was not modified.\n")) << result.err;
    EXPECT_EQ(read_bytes(dir / "file.db"), original);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"file.db"});
  }
}

// A report from the first write on ends with where the original is and the
// one command that puts it back, the same the next run gives.
TEST(safety_copy, a_failure_after_the_first_write_names_the_copy_and_the_restore) {
  temp_dir dir("byteflip_named");
  build_in_order(dir / "file.db", conversion_source(), byte_order::both);
  auto original = read_bytes(dir / "file.db");
  write_text(dir / "errlog", "");
  child_result failed = run_byteflip(dir.path(), "file.db", "y\n", {{"BYTEFLIP_REPORT_AT", "II"}}, byteflip_variant);
  EXPECT_EQ(failed.status, 99);
  const std::string restore = "\tcp " + copy_name + " file.db && rm " + copy_name + "\n";
  EXPECT_TRUE(failed.err.ends_with("Please check the error log.\n\r\nThe original of file.db is kept in " + copy_name +
                                   ". To put it back:\n" + restore))
      << failed.err;
  child_result next = run_byteflip(dir.path(), "file.db", "y\n");
  EXPECT_NE(next.err.find(restore), std::string::npos) << next.err;
  ASSERT_EQ(run_child("cd " + shell_quoted(dir.path().string()) + " && " + restore, dir.path()).status, 0);
  EXPECT_EQ(read_bytes(dir / "file.db"), original);
}

}  // namespace
}  // namespace kesta_test

namespace kesta_test {
namespace {

// A file system without room for the copy, or for the copy and the holes
// of a sparse file that the conversion fills, is found before the question,
// with how much is needed and how much there is (a small file system of our
// own, where this test may make one).
TEST(safety_copy, no_room_for_the_copy_is_found_before_the_question) {
  temp_dir dir("byteflip_room");
  build_in_order(dir / "foreign.db", conversion_source(), byte_order::both);
  const auto original = read_bytes(dir / "foreign.db");
  ASSERT_GT(original.size(), 8192u);
  ASSERT_LE(original.size(), 12288u);
  struct row {
    const char* file_system;   // size of the tmpfs
    long grown_to;             // the file's size after a hole is added at its end, 0 for none
    std::string says;
    const char* why;
  };
  const row rows[] = {
      // The file takes three pages of four, its copy would need three more.
      {"16k", 0,
       "There is no room for the safety copy file.db.before-byteflip: it needs 12288 bytes, and 4096 are free.\n",
       "a plain file"},
      // 1.1 MB that take 12 KiB: its copy fits, the holes the conversion fills do not.
      {"2m", 1100000,
       "There is no room to convert file.db: its safety copy needs 1101824 bytes, and the holes of the file,\n"
       "which the conversion fills, 1089536 more; ",
       "a sparse file"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    for (const char* name : {"small", "run", "err", "status", "after", "before", "files"}) fs::remove_all(dir / name);
    fs::create_directory(dir / "small");
    fs::create_directory(dir / "run");
    write_text(dir / "y", "y\n");
    std::string grow = r.grown_to > 0 ? " && truncate -s " + std::to_string(r.grown_to) + " small/file.db" : "";
    std::string inside = std::string("mount -t tmpfs -o size=") + r.file_system + " tmpfs small && cp foreign.db small/file.db" +
                         grow + " && od -An -tx1 -v small/file.db >before && cd small && env -u DBPATH -u DBNAME -u KESTA " +
                         std::string(byteflip_program) +
                         " file.db <../y 2>../err; echo $? >../status; od -An -tx1 -v file.db >../after; ls >../files";
    child_result made = run_child("cd " + shell_quoted(dir.path().string()) + " && unshare -m sh -c " +
                                      shell_quoted(inside),
                                  dir / "run");
    if (!fs::exists(dir / "status")) GTEST_SKIP() << "no file system of our own here: " << made.err;
    std::string err = read_text(dir / "err");
    EXPECT_EQ(read_text(dir / "status"), "1\n") << err;
    EXPECT_NE(err.find(r.says), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with(" are free.\nfile.db was not modified.\n")) << err;
    EXPECT_EQ(err.find("Proceed?"), std::string::npos);
    EXPECT_EQ(read_text(dir / "files"), "file.db\n");
    EXPECT_EQ(read_text(dir / "after"), read_text(dir / "before")) << "the file is as it was";
  }
}

}  // namespace
}  // namespace kesta_test
