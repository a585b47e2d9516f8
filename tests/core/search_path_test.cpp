/*
 * Checks the walk that kesta::path_next makes through a colon-separated search path, whose
 * elements may contain environment variables and are joined to a file name with a backslash. The
 * first call passes the list and later calls pass null to go on, so the position is kept between
 * calls and one search is under way at a time. An unusable element yields an empty string and the
 * walk continues; null marks its end.
 */
#include "core/search_path.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core_fixture.h"

namespace {

using kesta_test::environment_guard;

// Empty answers are kept in the result, so a skipped element still shows in its place.
std::vector<std::string> candidates(const char* path_list, const char* name) {
  std::vector<std::string> found;
  for (const char* next = kesta::path_next(path_list, name); next != nullptr; next = kesta::path_next(nullptr, name))
    found.push_back(next);
  return found;
}

TEST(search_path, candidates_in_order) {
  // With the backslash, 250 characters leave room for a four-letter name: 250 + 1 + 4 is 255 and
  // passes, while "abcde" makes 256 and is skipped.
  const std::string long_dir(250, 'x');
  struct Row {
    const char* path_list;
    // nullopt means unset, which spoils the whole element; an empty value adds nothing and leaves
    // the rest usable.
    std::map<std::string, std::optional<std::string>> env;
    const char* name;
    std::vector<std::string> expected;
    const char* why;
  } rows[] = {
      {"$DBPATH:", {{"DBPATH", "C:\\DB"}}, "errlog", {"C:\\DB\\errlog", "errlog"}, "DBPATH, then here"},
      {"$DBPATH:", {{"DBPATH", "C:\\DB\\"}}, "errlog", {"C:\\DB\\errlog", "errlog"}, "no second backslash"},
      {"$DBPATH:", {{"DBPATH", std::nullopt}}, "errlog", {"", "errlog"}, "unset: skipped"},
      {"$DBPATH:", {{"DBPATH", ""}}, "errlog", {"errlog", "errlog"}, "empty: here twice"},
      {"", {}, "kesta.msg", {"kesta.msg"}, "empty path: the name once"},
      {":", {}, "n", {"n", "n"}, "two empty elements"},
      {"$KESTA\\lib", {{"KESTA", "/opt/k"}}, "termcap", {"/opt/k\\lib\\termcap"}, "backslash ends the name"},
      {"a:$X\\$Y:b", {{"X", "1"}, {"Y", "2"}}, "n", {"a\\n", "1\\2\\n", "b\\n"}, "two variables, one element"},
      {"$X$Y", {{"X", "1"}, {"X$Y", std::nullopt}}, "n", {""}, "a dollar does not end a name"},
      {"$X\\$NOPE:c", {{"X", "1"}, {"NOPE", std::nullopt}}, "n", {"", "c\\n"}, "one unset spoils the element"},
      {"pre$X", {{"X", ""}}, "n", {"pre\\n"}, "set but empty adds nothing"},
      {"$:d", {}, "n", {"", "d\\n"}, "a dollar without a name"},
      {"$DBPATH", {{"DBPATH", "D:"}}, "f", {"D:\\f"}, "a drive only from a value"},
      {"$L", {{"L", long_dir}}, "errlog", {""}, "over 255 characters: skipped"},
      {"$L", {{"L", long_dir}}, "abcd", {long_dir + "\\abcd"}, "255 characters exactly"},
      {"$L", {{"L", long_dir}}, "abcde", {""}, "256 characters"},
  };
  for (const Row& row : rows) {
    environment_guard env;
    for (const auto& [name, value] : row.env) env.set(name, value);
    EXPECT_EQ(candidates(row.path_list, row.name), row.expected) << row.why;
  }
}

TEST(search_path, exhausted_search_stays_exhausted) {
  EXPECT_STREQ(kesta::path_next("a", "n"), "a\\n");
  EXPECT_EQ(kesta::path_next(nullptr, "n"), nullptr);
  EXPECT_EQ(kesta::path_next(nullptr, "n"), nullptr);
  EXPECT_STREQ(kesta::path_next("b:c", "n"), "b\\n") << "a new list starts again";
  EXPECT_STREQ(kesta::path_next("d", "n"), "d\\n") << "and abandons the old one";
  // Null, not "c\n": the element still unread in "b:c" was dropped when "d" began.
  EXPECT_EQ(kesta::path_next(nullptr, "n"), nullptr);
}

}  // namespace
