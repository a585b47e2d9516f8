// The names the programs of the system choose themselves, in a folder that
// every user may write (mode 1777): another user's link there is never
// written through, a FIFO never waited on, and the refusal names the file
// and says why. The same names copied from a DOS disk in capitals are found.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/foreign_files.h"
#include "linux_fixture.h"

namespace kesta_test {
namespace {

// Ends a program that would wait on a FIFO for ever: status 124.
const std::string WITHIN = "timeout 20 ";

class chosen_names : public linux_use {
 protected:
  chosen_names() {
    fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    fs::create_directory(dir / "root_owned");
    write_text(dir / "root_owned/target", "root's own file\n");
  }

  // Plants another user's link to root's file, or a FIFO, at `name`.
  void plant(const std::string& name, bool fifo) {
    fs::remove(dir / name);
    if (fifo) plant_foreign_fifo(dir / name);
    else plant_foreign_link(dir / name, dir / "root_owned/target");
  }

  std::string target() const { return read_text(dir / "root_owned/target"); }
  std::string path_of(const std::string& name) const { return (dir / name).string(); }
};

const char* const LINK_REFUSED = "it is a symbolic link that another user owns, not followed";
const char* const FIFO_REFUSED = "it is not a plain file (a FIFO or a device), not opened";

const char* refusal(bool fifo) { return fifo ? FIFO_REFUSED : LINK_REFUSED; }

TEST_F(chosen_names, the_error_log_is_not_written_through_a_link_nor_waited_on) {
  write_text(dir / "bad.db", "garbage");
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link");
    plant("errlog", fifo);
    child_result r = run(WITHIN + "env DBNAME=bad.db " + ATLOOK + " requests answers");
    EXPECT_EQ(r.status, 99) << r.err;
    EXPECT_NE(r.err.find("The error log is not written: " + path_of("errlog") + ": " + refusal(fifo)),
              std::string::npos) << r.err;
    EXPECT_EQ(target(), "root's own file\n");
  }
}

TEST_F(chosen_names, companions_and_the_database_read_by_the_system_are_refused) {
  struct row {
    const char* name;
    std::string command;
    int status;
    std::string said;   // before the path
  } rows[] = {
      {"upasswd", ATLOOK + " requests answers", 99, "The password file cannot be read: "},
      {"file.db", ATLOOK + " requests answers", 99, "Unable to open data base file : file.db; "},
  };
  for (const row& row : rows) {
    for (bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (fifo ? " FIFO" : " link"));
      fs::copy_file(dir / "file.db", dir / "kept.db", fs::copy_options::overwrite_existing);
      plant(row.name, fifo);
      child_result r = run(WITHIN + row.command);
      EXPECT_EQ(r.status, row.status) << r.err;
      EXPECT_NE(r.err.find(row.said + path_of(row.name) + ": " + refusal(fifo)), std::string::npos) << r.err;
      EXPECT_EQ(target(), "root's own file\n");
      fs::remove(dir / row.name);
      fs::rename(dir / "kept.db", dir / "file.db");
    }
  }
}

TEST_F(chosen_names, byteflip_refuses_a_field_index_it_may_not_read) {
  ASSERT_EQ(run(DBTOOL + " create --order both source.json f.db").status, 0);
  auto before = read_bytes(dir / "f.db");
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link");
    plant("field.idx", fifo);
    child_result r = run("echo y | " + WITHIN + BYTEFLIP + " f.db");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("The field index cannot be read: " + path_of("field.idx") + ": " + refusal(fifo)),
              std::string::npos) << r.err;
    EXPECT_EQ(read_bytes(dir / "f.db"), before);
    EXPECT_FALSE(fs::exists(dir / "f.db.before-byteflip"));
  }
}

// The example source with a password on CITY and an index of it.
std::string protected_json() {
  std::string json = example_json();
  std::size_t end = json.rfind('}');
  return json.substr(0, end) +
         R"(, "upasswd": [{"field": 3, "password": "secret"}], "field_idx": {"descriptors": [0, 3], "btmapp": [0]}})";
}

const std::string PROTECTED_ZET_LINES = "  password CITY \"secret\"\n  index CITY\n";

// The example fields.zet with a password and an index in its first record.
std::string protected_zet() {
  std::string zet = example_zet();
  std::size_t end = zet.find("\nend\n");
  return zet.substr(0, end + 1) + PROTECTED_ZET_LINES + zet.substr(end + 1);
}

TEST_F(chosen_names, our_tools_never_write_through_another_users_link_or_into_a_fifo) {
  write_text(dir / "protected.json", protected_json());
  write_text(dir / "fields.zet", protected_zet());
  fs::create_directory(dir / "out");
  fs::permissions(dir / "out", fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
  // zetc writes file.db, and replaces only one without records: the
  // example database is exported under another name.
  fs::rename(dir / "file.db", dir / "data.db");
  const std::string ZETC_RUN = WITHIN + ZETC + " fields.zet zet.err; s=$?; cat zet.err; exit $s";
  struct row {
    const char* name;
    std::string command;
    std::string said;   // what names the refused file, before the reason
  } rows[] = {
      {"upasswd", WITHIN + DBTOOL + " create protected.json new.db", "dbtool: cannot write upasswd"},
      {"field.idx", WITHIN + DBTOOL + " create protected.json new.db", "dbtool: cannot write field.idx"},
      {"upasswd", ZETC_RUN, "zetc: error: cannot write upasswd"},
      {"field.idx", ZETC_RUN, "zetc: error: cannot write field.idx"},
      {"file.db", ZETC_RUN, "zetc: error: cannot write file.db"},
      {"zet.err", WITHIN + ZETC + " fields.zet zet.err", "zetc: cannot write the error file zet.err"},
      {"out/CUST.csv", WITHIN + DBTOOL + " export --replace --output-dir out data.db",
       "dbtool: cannot write out/CUST.csv"},
      {".new.db.replacing", WITHIN + DBTOOL + " create protected.json new.db",
       "cannot use .new.db.replacing"},
  };
  for (const row& row : rows) {
    for (bool fifo : {false, true}) {
      SCOPED_TRACE(row.command + " with " + row.name + (fifo ? " a FIFO" : " a link"));
      plant(row.name, fifo);
      child_result r = run(row.command);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_NE((r.out + r.err).find(row.said + ": " + refusal(fifo)), std::string::npos) << r.out << r.err;
      EXPECT_EQ(target(), "root's own file\n");
      fs::remove(dir / row.name);
    }
  }
  // The user's own link is followed, as the kernel allows.
  fs::create_symlink(dir / "root_owned/target", dir / "upasswd");
  child_result r = run(DBTOOL + " create protected.json new.db");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "upasswd"));
  EXPECT_EQ(fs::file_size(dir / "root_owned/target"), 51u);
  EXPECT_EQ(fs::status(dir / "root_owned/target").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Files copied from a DOS disk carry their names in capitals: each name the
// system chooses is found so when the exact one is missing, by every
// program; two that differ only in case are refused, naming both.
TEST_F(chosen_names, names_in_capitals_from_a_dos_disk_are_found) {
  const std::string protected_source = protected_json();
  write_text(dir / "protected.json", protected_source);
  auto capitals = [&](const std::string& name, const std::string& in_capitals) {
    fs::rename(dir / name, dir / in_capitals);
  };
  // The database and its password file: ATLOOK answers, export leaves the
  // protected field out, check reads the file.
  build_db(dir / "p.db", protected_source);
  capitals("file.db", "FILE.DB");
  child_result r = run(ATLOOK + " requests answers");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_text(dir / "answers"), example_answers());
  fs::rename(dir / "p.db", dir / "protected.db");
  capitals("upasswd", "UPASSWD");
  r = run(DBTOOL + " export --type CUST protected.db");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\r')), "record_number,CUSTNO,CITY") << "BALANCE is protected";
  write_bytes(dir / "UPASSWD", std::vector<std::uint8_t>(50, ' '));
  r = run(DBTOOL + " check protected.db");
  EXPECT_NE(r.out.find("upasswd"), std::string::npos) << r.out;
  // The log: an entry for a database that cannot be read.
  write_text(dir / "ERRLOG", "");
  write_text(dir / "bad.db", "garbage");
  r = run("env DBNAME=bad.db " + ATLOOK + " requests answers");
  EXPECT_EQ(r.status, 99);
  EXPECT_NE(read_text(dir / "ERRLOG").find("Program: ATLOOK"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "errlog"));
  // Two that differ only in case: refused, naming both.
  write_bytes(dir / "Upasswd", read_bytes(dir / "UPASSWD"));
  // Named as each program names the folder: whole, or as given.
  const std::regex both("two files differ from the name only in case: (\\S*/)?UPASSWD and (\\S*/)?Upasswd");
  r = run(ATLOOK + " requests answers");
  EXPECT_EQ(r.status, 99);
  EXPECT_TRUE(std::regex_search(read_text(dir / "ERRLOG"), both)) << read_text(dir / "ERRLOG");
  r = run(DBTOOL + " export --type CUST protected.db");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(std::regex_search(r.err, both)) << r.err;
  fs::remove(dir / "Upasswd");

  // dbtool create writes it too; a name the user types is used as typed.
  r = run(DBTOOL + " create --replace protected.json protected.db");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "upasswd"));
  EXPECT_EQ(fs::file_size(dir / "UPASSWD"), 51u);
  r = run(IDXFIX + " file.db");
  EXPECT_EQ(r.status, 1) << "FILE.DB is not the file.db typed";
  write_bytes(dir / "UPASSWD", std::vector<std::uint8_t>(50, ' '));

  // zetc writes the password file that is there, in its case.
  write_text(dir / "fields.zet", protected_zet());
  fs::rename(dir / "FILE.DB", dir / "data.db");
  r = run(ZETC + " fields.zet zet.err");
  EXPECT_EQ(r.status, 0) << read_text(dir / "zet.err");
  EXPECT_FALSE(fs::exists(dir / "upasswd"));
  EXPECT_EQ(fs::file_size(dir / "UPASSWD"), 51u);

  // byteflip reads FIELD.IDX: one in the other byte order is refused.
  r = run(DBTOOL + " create --order both protected.json foreign.db");
  ASSERT_EQ(r.status, 0) << r.err;
  capitals("field.idx", "FIELD.IDX");
  r = run("echo y | " + BYTEFLIP + " foreign.db");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("field.idx, the field index of foreign.db, is written in the other byte order"),
            std::string::npos) << r.err;

  // zet uses KESTA.DB and copies none beside it.
  fs::copy_file(KESTA_BINARY_DIR "/data/kesta.db", dir / "KESTA.DB");
  r = run("TERM=vt100 " + ZET + " XYZ </dev/null");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "kesta.db"));
}

}  // namespace
}  // namespace kesta_test
