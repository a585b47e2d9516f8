// The driver: every refusal with its message, stream and status; -v; the
// prompt; DBPATH and DBNAME naming the file through a hard link.
#include <gtest/gtest.h>

#include <map>

#include "byteflip_fixture.h"
#include "conversion_source.h"
#include "format/layout.h"

namespace kesta_test {
namespace {

using namespace kesta;

// Runs byteflip as a child process on databases built in a scratch folder and compares its exit
// status, its two output streams and the bytes left on disk with what is expected. SetUp lays the
// databases out afresh for each test, so a test may convert or overwrite them. Rows of one table
// share a folder, so a loop that expects conversions first writes the unconverted bytes back.
// Expected error text is joined from the helpers below in the program's own order: warning, note
// about the copy, swabbing line under -v, prompt. Where converted bytes are needed for comparison,
// a plain run in the subfolder "clean" makes them.
const std::string usage_text =
    "usage: byteflip [-v] filename\n"
    "Where 'filename' is a database file to be swabbed and 'filename'\n"
    "does not have the character '\\' in it.\n";
// There is no line end here: the answer is typed on the same line, and a message that follows the
// prompt has to begin with its own line feed.
const std::string prompt = "Proceed? (y or n) ";

// Opens the error output once the name, header and environment checks are passed. Refusals found
// later, such as a file that cannot be written, therefore come after this text, while the earlier
// ones stand alone.
std::string warning(const std::string& name) {
  return "\nThis program will modify the given data base file.\n"
         "If this procedure fails in any way, the backed up version of \n\t" + name + "\n"
         "will have to be restored before this procedure can be repeated.\n"
         "Do not proceed if " + name + " is not backed up\n\n";
}
// Expected only when the run gets as far as asking: native.db, which needs no conversion, and
// read_only.db, which is refused, show the warning without this note.
std::string copy_note(const std::string& name) {
  return "Until the conversion is complete, a copy of " + name + " is kept as\n\t" + name +
         copy_suffix + "\n\n";
}
// One text serves for another file, a missing file and a path too long to look up. In the last
// case the row appends the computed length in parentheses.
std::string environment_lines(const std::string& name) {
  return "The DBPATH and/or DBNAME environment variable(s) are set and specify a file\n"
         "that is not " + name + " or is not linked to " + name + "\n";
}

// Every file under a folder with its bytes.
std::map<std::string, std::vector<std::uint8_t>> snapshot(const fs::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  // Links are followed twice here: is_regular_file looks at the target, and fs::relative resolves
  // the path, so dictionary.db lands on the key sub/kesta.db. A link replaced by a real file would
  // show up as a new key. Pipes and folders leave no entry.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = read_bytes(entry.path());
  return files;
}

class driver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string source = conversion_source();
    // All databases come from the same source and differ only in byte order, so native.db can
    // supply the expected header values for the others. "both" has bytes and words exchanged,
    // "bytes" and "words" only the one.
    build_in_order(dir / "file.db", source, byte_order::both);
    build_in_order(dir / "native.db", source, byte_order::native);
    // KESTA.DB and kesta.db have to exist side by side, which needs a file system that tells
    // capitals from small letters; on another one the second build would overwrite the first.
    build_in_order(dir / "KESTA.DB", source, byte_order::both);
    build_in_order(dir / "kesta.db", source, byte_order::both);
    fs::create_directory(dir / "sub");
    build_in_order(dir / "sub" / "kesta.db", source, byte_order::both);
    // The target of a symbolic link is taken relative to the folder holding the link, hence no dir
    // in front of it.
    fs::create_symlink("sub/kesta.db", dir / "dictionary.db");
    build_in_order(dir / "left.db", source, byte_order::both);
    // Stands for a conversion that was interrupted: the name with the suffix is all that the
    // program has to go by when it refuses left.db.
    fs::copy_file(dir / "left.db", dir / ("left.db" + std::string(copy_suffix)));
    build_in_order(dir / "a_very_long_name.db", source, byte_order::both);
    fs::create_directory(dir / "other");
    // Has the same base name as the file under test but is a different file, so DBPATH set to this
    // folder leads to something that exists and still does not match.
    build_in_order(dir / "other" / "file.db", source, byte_order::bytes);
    build_in_order(dir / "other.db", source, byte_order::bytes);
    build_in_order(dir / "read_only.db", source, byte_order::both);
    fs::permissions(dir / "read_only.db", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    auto bad = read_bytes(dir / "native.db");
    // With both bytes 0x01 the count reads 0x0101 = 257 in either byte order, so exchanging the
    // bytes cannot bring it into range.
    bad[HDR_NREC] = 0x01;   // 257 as stored and exchanged
    bad[HDR_NREC + 1] = 0x01;
    write_bytes(dir / "bad_nrec.db", bad);
    // Read afresh, so that the NREC damage above is not carried over and this file has a single
    // thing wrong with it.
    bad = read_bytes(dir / "native.db");
    std::memcpy(bad.data() + HDR_SDAREA, bad.data() + HDR_HTLEND, 4);   // no gap before the data
    write_bytes(dir / "bad_header.db", bad);
  }

  temp_dir dir{"byteflip_driver"};
};

TEST_F(driver, every_refusal_has_its_message_stream_and_status_and_changes_nothing) {
  // 300 characters: a folder of 240 and a file of 59 in it.
  const std::string folder(240, 'f');
  // The path has 240 + 1 + 55 + 3 = 299 characters, past the 255 of the data base open, while each
  // of its two parts stays below the 255 that common file systems allow for one name.
  const std::string long_name = folder + "/" + std::string(55, 'l') + ".db";
  fs::create_directory(dir / folder);
  build_in_order(dir / long_name, conversion_source(), byte_order::both);

  // args is pasted into a shell command, so a backslash or trailing blank in it needs quotes of
  // its own. err is compared whole, not searched. There is no field for standard output because it
  // has to be empty in all rows.
  struct row {
    std::string args;
    environment env;
    std::string input;
    std::string err;
    int status;
    const char* why;
  };
  // Answering no keeps a run that wrongly slips past its check from converting the file. The
  // read_only.db row answers y instead, to show that the refusal does not depend on the answer.
  const std::string n = "n\n";
  // Status 1 is a refusal, 2 a question not answered with yes, 0 nothing to do. The path lengths
  // count DBPATH, a slash and the 7 characters of file.db: 300 + 1 + 7 = 308 is refused with its
  // length, 247 + 1 + 7 = 255 just fits and is looked up, and 65536 + 1 + 7 = 65544. For DBNAME
  // the limit is 13, so fourteen_chars is the shortest name refused for its length.
  const std::vector<row> rows = {
      {"", {}, n, usage_text, 1, "no argument"},
      {"file.db native.db", {}, n, usage_text, 1, "two names"},
      {"file.db -v", {}, n, usage_text, 1, "the option after the name"},
      {"-v file.db native.db", {}, n, usage_text, 1, "three arguments"},
      {"'sub\\kesta.db'", {}, n, usage_text, 1, "a backslash in the name"},
      {"kesta.db", {}, n, "Cannot swab the data dictionary: kesta.db\n", 1, "the dictionary"},
      {"'kesta.db '", {}, n, "Cannot swab the data dictionary: kesta.db\n", 1, "trailing blanks"},
      {"sub/kesta.db", {}, n, "Cannot swab the data dictionary: kesta.db\n", 1, "the dictionary in a folder"},
      {"dictionary.db", {}, n, "Cannot swab the data dictionary: kesta.db\n", 1,
       "a symbolic link to the dictionary"},
      {"missing.db", {}, n, "Cannot open missing.db\n", 1, "no such file"},
      {"bad_nrec.db", {}, n, "Data base is corrupted, or has too many record types.\n", 1, "NREC 257 both ways"},
      {"bad_header.db", {}, n, "Corrupted data base header\n", 1, "SDAREA equal to HTLEND"},
      {"file.db", {{"DBPATH", (dir / "other").string()}}, n, environment_lines("file.db"), 1,
       "DBPATH names another file"},
      {"file.db", {{"DBNAME", "other.db"}}, n, environment_lines("file.db"), 1, "DBNAME names another file"},
      {"file.db", {{"DBPATH", dir.path().string()}, {"DBNAME", "missing.db"}}, n, environment_lines("file.db"),
       1, "DBNAME names no file"},
      {"file.db", {{"DBNAME", "fourteen_chars"}}, n,
       "DBNAME is set to fourteen_chars, which has 14 characters: a data base name has at most 13.\n"
       "Unset DBNAME: byteflip opens the file by the name it is given.\n",
       1, "a DBNAME the open refuses as too long is named, not taken for another file"},
      {"file.db", {{"DBNAME", "a\\b.db"}}, n, environment_lines("file.db"), 1, "a DBNAME with a backslash"},
      {"file.db", {{"DBPATH", std::string(300, 'd')}}, n,
       environment_lines("file.db") + "(together they make a path of 308 characters; the data base open takes at most 255).\n",
       1, "a path too long is never cut"},
      {"file.db", {{"DBPATH", std::string(247, 'd')}}, n, environment_lines("file.db"), 1,
       "a path of 255 characters is looked up"},
      {"file.db", {{"DBPATH", std::string(64 * 1024, 'd')}}, n,
       environment_lines("file.db") + "(together they make a path of 65544 characters; the data base open takes at most 255).\n",
       1, "a DBPATH of 64 KiB"},
      {"file.db", {{"DBNAME", std::string(64 * 1024, 'n')}}, n,
       "DBNAME is set to " + std::string(64, 'n') + "..., which has 65536 characters: a data base name has at most 13.\n"
       "Unset DBNAME: byteflip opens the file by the name it is given.\n",
       1, "a DBNAME of 64 KiB, named only in part"},
      {"file.db", {{"KESTA", std::string(64 * 1024, 'k')}}, n, warning("file.db") + copy_note("file.db") + prompt,
       2, "a KESTA of 64 KiB is read only for a report"},
      {"a_very_long_name.db", {}, n, warning("a_very_long_name.db") + copy_note("a_very_long_name.db") + prompt, 2,
       "a name past 15 characters is taken"},
      {long_name, {}, n,
       warning(long_name) + long_name + " is too long a name for the data base open (at most 255 characters):\n"
       "use a shorter name, or a link with one.\n",
       1, "a name past what the open's path holds"},
      {"file.db", {}, "<unreadable>",
       warning("file.db") + copy_note("file.db") + prompt +
           "\nCannot read the answer from standard input: Is a directory\n",
       2, "an answer that cannot be read is no answer, and the reason is given"},
      {"native.db", {}, n,
       warning("native.db") + "\nThe given data base file does not need its bytes or words swabbed.\n"
                              "native.db was not modified.\n",
       0, "nothing to convert"},
      {"file.db", {}, n, warning("file.db") + copy_note("file.db") + prompt, 2, "the answer no"},
      {"file.db", {}, "<eof>", warning("file.db") + copy_note("file.db") + prompt, 2, "no input at all"},
      {"read_only.db", {}, "y\n", warning("read_only.db") + "Cannot open read_only.db for writing\n", 1,
       "a file that cannot be written, refused before the question"},
      {"KESTA.DB", {}, n, warning("KESTA.DB") + copy_note("KESTA.DB") + prompt, 2,
       "capitals are not the dictionary"},
      {"left.db", {}, n,
       "A safety copy of left.db from a conversion that did not finish exists: left.db.before-byteflip\n"
       "It holds the file as it was before that conversion. To restore it:\n"
       "\tcp left.db.before-byteflip left.db && rm left.db.before-byteflip\n"
       "If left.db is known to be good, remove the copy instead. Then run byteflip again.\n",
       1, "a safety copy is left"},
  };
  // Taken once, after the last file is built. The captured output of the runs goes to a folder
  // beside dir, so it does not count as a change.
  auto before = snapshot(dir.path());
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    child_result result = run_byteflip(dir.path(), r.args, r.input, r.env);
    EXPECT_EQ(result.status, r.status);
    EXPECT_EQ(result.err, r.err);
    // Even the prompt goes to the error stream; without -v nothing is written here.
    EXPECT_EQ(result.out, "");
    // Also catches a copy left behind by a run that ended at the prompt. Comparing inside
    // EXPECT_TRUE keeps a failure from printing the bytes of all files.
    EXPECT_TRUE(snapshot(dir.path()) == before) << "files changed or added";
  }
}

TEST_F(driver, a_pipe_or_a_device_is_not_a_database) {
  struct row {
    std::string name, before;
    const char* why;
  };
  // The commands run in the shell that has already changed to dir, so the pipe is made there,
  // right before byteflip starts.
  const row rows[] = {
      {"fifo.db", "mkfifo fifo.db &&", "a pipe nobody writes"},
      {"/dev/zero", "", "a device without an end"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // "timeout 20" ends up directly in front of the env command that starts byteflip. Opening a
    // pipe without a writer, or reading a device without an end, could block for good; a run cut
    // off by timeout gives 124 instead of the expected 1.
    child_result result =
        run_byteflip(dir.path(), byteflip_run{r.name, "y\n", {}, byteflip_program, r.before + " timeout 20"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot open " + r.name + "\n");
    // For /dev/zero the right-hand path is absolute and replaces dir, so this looks for a copy in
    // /dev itself.
    EXPECT_FALSE(fs::exists(dir / (r.name + copy_suffix)));
  }
}

// Gives the header values as -v shows them for a file with exchanged words: the program prints
// them after exchanging bytes but before exchanging words. Each value is therefore the native one
// with its 16-bit halves swapped, for example 0x00010002 (65538) becomes 0x00020001 (131073).
std::string header_values_line(const std::vector<std::uint8_t>& native) {
  auto v = [&](int at) {
    // Unsigned, so that the right shift brings in zeros; with a negative signed value the sign
    // bits would spoil the upper half.
    auto bits = static_cast<std::uint32_t>(get_int32(native.data() + at));
    return std::to_string(static_cast<std::int32_t>((bits >> 16) | (bits << 16)));
  };
  return "HTLSTRT " + v(HDR_HTLSTRT) + " HTLEND " + v(HDR_HTLEND) + "\nHTLTH " + v(HDR_HTLTH) +
         " SDAREA " + v(HDR_SDAREA) + "\n";
}

TEST_F(driver, verbose_writes_the_header_values_to_output_and_the_swabbing_line_to_error) {
  auto native = read_bytes(dir / "native.db");
  auto value = [&](int at) { return std::to_string(get_int32(native.data() + at)); };
  std::string native_values = "HTLSTRT " + value(HDR_HTLSTRT) + " HTLEND " + value(HDR_HTLEND) +
                              "\nHTLTH " + value(HDR_HTLTH) + " SDAREA " + value(HDR_SDAREA) + "\n";
  // Built here because SetUp has no database with only its words exchanged.
  build_in_order(dir / "words.db", conversion_source(), byte_order::words);
  struct row {
    std::string args, out, swabbing;
    const char* why;
  };
  // The source has three record types. With its bytes exchanged, 3 is 0x0300, printed as the
  // hexadecimal digits 300. NREC is a 16-bit value, so exchanged words leave it alone and words.db
  // reports it "without swabbing".
  const row rows[] = {
      {"-v file.db", "\nNREC before swab 300, after swab 3\n" + header_values_line(native),
       "\nSwabbing bytes and words.\n\n", "both"},
      {"-v other.db", "\nNREC before swab 300, after swab 3\n" + native_values, "\nSwabbing bytes  .\n\n",
       "bytes"},
      {"-v words.db", "NREC without swabbing 3\n" + header_values_line(native), "\nSwabbing words  .\n\n",
       "words"},
      {"file.db", "", "", "without -v"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    child_result result = run_byteflip(dir.path(), r.args, "n\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, r.out);
    // The name is what follows the last blank. Without a blank rfind gives npos, and npos + 1
    // wraps to 0, so the whole string is taken.
    std::string name = r.args.substr(r.args.rfind(' ') + 1);
    EXPECT_EQ(result.err, warning(name) + copy_note(name) + r.swabbing + prompt);
  }
  // The input is empty and the status still 0, because a file that needs no conversion is never
  // asked about. The header values are printed all the same.
  child_result native_run = run_byteflip(dir.path(), "-v native.db", "");
  EXPECT_EQ(native_run.status, 0);
  EXPECT_EQ(native_run.out, "NREC without swabbing 3\n" + native_values);
}

TEST_F(driver, the_prompt_asks_again_until_yes_or_no_or_the_end_of_input) {
  struct row {
    std::string input;
    int prompts;
    int status;
    const char* why;
  };
  // Only the first character of a line decides: "maybe" contains a y but is asked again, so "x",
  // "maybe" and "n" make three prompts. The end of input counts as no, with status 2.
  const row rows[] = {
      {"\ny\n", 2, 0, "an empty line asks again"},
      {"yes\n", 1, 0, "an answer starting with y"},
      {"Y", 1, 0, "capital Y without a line end"},
      {"x\nmaybe\nn\n", 3, 2, "other letters ask again"},
      {"N\n", 1, 2, "capital N"},
      {"\n", 2, 2, "an empty line, then the end of input"},
      {"", 1, 2, "the end of input at once"},
  };
  auto native = read_bytes(dir / "native.db");
  auto foreign = read_bytes(dir / "file.db");
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // A row answered with yes leaves the file converted, and the next run would then find nothing
    // to convert and ask nothing.
    write_bytes(dir / "file.db", foreign);
    child_result result = run_byteflip(dir.path(), "file.db", r.input);
    EXPECT_EQ(result.status, r.status) << result.err;
    std::size_t asked = 0;
    // Each search starts behind the prompt just found, so prompts that follow one another directly
    // are counted once each.
    for (std::size_t at = 0; (at = result.err.find(prompt, at)) != std::string::npos; at += prompt.size()) ++asked;
    EXPECT_EQ(asked, static_cast<std::size_t>(r.prompts));
    // Tests both directions at once: unchanged for a non-zero status, changed for status 0.
    EXPECT_EQ(read_bytes(dir / "file.db") == foreign, r.status != 0) << "converted only on yes";
    // The copy has to be gone after a yes as well as after a no; one left over would make the next
    // row's run refuse the file.
    EXPECT_FALSE(fs::exists(dir / ("file.db" + std::string(copy_suffix))));
  }
}

TEST_F(driver, dbpath_and_dbname_may_name_the_file_through_a_hard_link) {
  auto native = read_bytes(dir / "native.db");
  auto foreign = read_bytes(dir / "file.db");
  fs::create_directory(dir / "db");
  // A hard link is the same file under another name, so comparing paths would reject these rows;
  // only the identity of the file can accept them.
  fs::create_hard_link(dir / "file.db", dir / "db" / "linked.db");
  fs::create_hard_link(dir / "file.db", dir / "alias.db");
  struct row {
    environment env;
    const char* why;
  };
  // An empty DBPATH differs from none: run_byteflip first unsets the variable and then sets it to
  // the empty string.
  const row rows[] = {
      {{{"DBPATH", (dir / "db").string()}, {"DBNAME", "linked.db"}}, "DBPATH and DBNAME"},
      {{{"DBNAME", "alias.db"}}, "DBNAME alone"},
      {{{"DBPATH", ""}}, "an empty DBPATH is the current folder"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    write_bytes(dir / "file.db", foreign);   // in place: the links stay
    child_result result = run_byteflip(dir.path(), "file.db", "y\n", r.env);
    EXPECT_EQ(result.status, 0) << result.err;
    // The link shows the new bytes only if the file is converted in place; a new file renamed over
    // file.db would leave linked.db with the old ones.
    EXPECT_EQ(read_bytes(dir / "db" / "linked.db"), read_bytes(dir / "file.db"));
    // Without this the comparison above would also hold if nothing had been converted.
    EXPECT_NE(read_bytes(dir / "file.db"), foreign);
  }
}

TEST_F(driver, version_is_answered_before_anything_else) {
  // No file name is given and the input is at its end, so the answer can depend on neither.
  child_result result = run_byteflip(dir.path(), "-version", "<eof>");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "3.2-860623 KARNLCK   MULTI-USR 01\n");
  EXPECT_EQ(result.err, "");
}

// An open takes the lowest free descriptor. With 1 or 2 closed at the start, the database itself
// could get that number, and messages would be written into its data.
TEST_F(driver, closed_standard_handles_neither_stop_the_conversion_nor_land_in_the_file) {
  auto foreign = read_bytes(dir / "file.db");
  fs::create_directory(dir / "clean");
  write_bytes(dir / "clean" / "file.db", foreign);
  // The reference run has all its handles open. The comparisons below mean nothing if it fails,
  // hence ASSERT.
  ASSERT_EQ(run_byteflip(dir / "clean", "file.db", "y\n").status, 0);
  auto clean = read_bytes(dir / "clean" / "file.db");
  for (const char* closed : {"2>&-", ">&-", ">&- 2>&-"}) {
    SCOPED_TRACE(closed);
    write_bytes(dir / "file.db", foreign);
    // The redirection travels in args, which are shell words, so it applies to byteflip alone and
    // not to the shell around it.
    child_result result = run_byteflip(dir.path(), std::string("file.db ") + closed, "y\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_bytes(dir / "file.db"), clean);
  }
  // Output into a pipe that nobody reads: the program may end at its first
  // message, or convert; never does it stop half-way.
  write_bytes(dir / "file.db", foreign);
  // true exits without reading, so a write may meet a broken pipe at any message. The pipeline's
  // status is that of true and says nothing about byteflip, so only the files are checked.
  run_child("cd " + shell_quoted(dir.path().string()) + " && { echo y | " + shell_quoted(byteflip_program) +
                " file.db 2>&1; } | true",
            dir / "clean");
  auto after = read_bytes(dir / "file.db");
  EXPECT_TRUE(after == foreign || after == clean);
  EXPECT_FALSE(fs::exists(dir / ("file.db" + std::string(copy_suffix))));
}

}  // namespace
}  // namespace kesta_test

namespace kesta_test {
namespace {

// A name past the 15 characters of the old system's data base names is
// taken from the command line (only the name in messages and the log would
// be cut), alone or along DBPATH; DBNAME still holds at most 13.
TEST_F(driver, a_long_name_on_the_command_line_is_converted) {
  auto foreign = read_bytes(dir / "file.db");
  fs::create_directory(dir / "clean");
  write_bytes(dir / "clean" / "file.db", foreign);
  ASSERT_EQ(run_byteflip(dir / "clean", "file.db", "y\n").status, 0);
  auto clean = read_bytes(dir / "clean" / "file.db");
  struct row {
    std::string name;
    environment env;
    const char* why;
  };
  // The last row uses the first name again, now with DBPATH pointing at the folder the file is in,
  // so the long name also has to pass the comparison with the environment.
  const row rows[] = {
      {"customers2024.db", {}, "16 characters"},
      {"a_name_of_forty_characters_for_data.db", {}, "40 characters"},
      {"customers2024.db", {{"DBPATH", dir.path().string()}}, "with DBPATH"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    write_bytes(dir / r.name, foreign);
    child_result result = run_byteflip(dir.path(), r.name, "y\n", r.env);
    EXPECT_EQ(result.status, 0) << result.err;
    // Only the end is compared, since warning and prompt come before it. The closing line has to
    // carry the full name.
    EXPECT_TRUE(result.err.ends_with("Please run IDXFIX before using " + r.name + "\n")) << result.err;
    EXPECT_EQ(read_bytes(dir / r.name), clean);
    EXPECT_FALSE(fs::exists(dir / (r.name + copy_suffix)));
  }
  write_bytes(dir / "customers2024.db", foreign);
  // DBNAME names the very file being converted, yet 16 characters exceed 13, so the length is
  // refused before the match can count.
  child_result named = run_byteflip(dir.path(), "customers2024.db", "y\n", {{"DBNAME", "customers2024.db"}});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "DBNAME is set to customers2024.db, which has 16 characters: a data base name has at most 13.\n"
                       "Unset DBNAME: byteflip opens the file by the name it is given.\n");
  EXPECT_EQ(read_bytes(dir / "customers2024.db"), foreign);
}

}  // namespace
}  // namespace kesta_test

namespace kesta_test {
namespace {

// Started in a folder removed under it: a name through ".." reaches the
// file, and the copy is made and removed beside it, never at "/"; a bare
// name is a file that cannot be opened.
TEST_F(driver, from_a_removed_folder_the_copy_goes_beside_the_file_or_nowhere) {
  auto foreign = read_bytes(dir / "file.db");
  fs::create_directory(dir / "clean");
  write_bytes(dir / "clean" / "file.db", foreign);
  ASSERT_EQ(run_byteflip(dir / "clean", "file.db", "y\n").status, 0);
  // The shell enters the folder and removes it by way of its parent, so byteflip starts in a
  // folder that no longer has a name. As it is gone afterwards, the second run below can make it
  // again.
  child_result through = run_byteflip(dir.path(), "../file.db", "y\n", {}, byteflip_program,
                                      "mkdir gone && cd gone && rmdir ../gone &&");
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_EQ(read_bytes(dir / "file.db"), read_bytes(dir / "clean" / "file.db"));
  EXPECT_FALSE(fs::exists(dir / ("file.db" + std::string(copy_suffix))));
  EXPECT_FALSE(fs::exists(fs::path("/") / ("file.db" + std::string(copy_suffix))));

  // left.db and its copy exist one folder up, but a bare name is looked up in the removed folder.
  // The message is therefore about opening, not about the copy that was left.
  child_result bare = run_byteflip(dir.path(), "left.db", "y\n", {}, byteflip_program,
                                   "mkdir gone && cd gone && rmdir ../gone &&");
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err, "Cannot open left.db\n");
  EXPECT_TRUE(fs::exists(dir / ("left.db" + std::string(copy_suffix)))) << "the copy left by another run stays";
}

}  // namespace
}  // namespace kesta_test
