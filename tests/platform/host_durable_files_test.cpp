// The safety copy and the held temporaries, which only whole programs reach
// otherwise: byteflip's copy before it converts, dbtool's and zetc's
// temporaries, and the clearing of those a killed run left.
#include "platform/host_durable_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/host_handles.h"
#include "support/file_contents.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

unsigned mode_of(const fs::path& file) {
  struct stat info{};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  return info.st_mode & 0777;
}

struct watch_log {
  std::vector<long long> steps;
  long long stop_after = -1;   // answer false once this much was copied
};

bool log_step(void* context, long long copied) {
  auto* log = static_cast<watch_log*>(context);
  log->steps.push_back(copied);
  return log->stop_after < 0 || copied <= log->stop_after;
}

// The copy holds the bytes and the permission bits (or the mode asked for),
// and the watch hears of it from 0 to the whole size.
TEST(host_durable_files, a_copy_is_whole_with_the_mode_of_its_file) {
  kesta_test::temp_dir dir;
  std::string bytes(3 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  kesta_test::write_text(dir / "file.db", bytes);
  fs::permissions(dir / "file.db", static_cast<fs::perms>(0640));
  watch_log log;
  kesta::host_copy_watch watch{log_step, &log};
  ASSERT_EQ(kesta::host_copy_durably((dir / "file.db").c_str(), (dir / "copy").c_str(), &watch), 0);
  EXPECT_EQ(kesta_test::read_text(dir / "copy"), bytes);
  EXPECT_EQ(mode_of(dir / "copy"), 0640U);
  ASSERT_FALSE(log.steps.empty());
  EXPECT_EQ(log.steps.front(), 0);
  EXPECT_EQ(log.steps.back(), static_cast<long long>(bytes.size()));
  for (std::size_t i = 1; i < log.steps.size(); ++i) EXPECT_GT(log.steps[i], log.steps[i - 1]);

  ASSERT_EQ(kesta::host_copy_durably((dir / "file.db").c_str(), (dir / "other").c_str(), nullptr, 0600), 0);
  EXPECT_EQ(mode_of(dir / "other"), 0600U);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"file.db", "copy", "other"}));
}

// A name that is taken is never written over; a copy the watch stops, or
// one whose file is missing, leaves nothing behind, not even a part.
TEST(host_durable_files, a_copy_that_cannot_be_whole_leaves_nothing) {
  kesta_test::temp_dir dir;
  kesta_test::write_text(dir / "file.db", std::string(1 << 20, 'x'));
  kesta_test::write_text(dir / "taken", "mine");
  errno = 0;
  EXPECT_EQ(kesta::host_copy_durably((dir / "file.db").c_str(), (dir / "taken").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(kesta_test::read_text(dir / "taken"), "mine");

  watch_log log;
  log.stop_after = 0;
  kesta::host_copy_watch watch{log_step, &log};
  errno = 0;
  EXPECT_EQ(kesta::host_copy_durably((dir / "file.db").c_str(), (dir / "copy").c_str(), &watch), -1);
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(kesta::host_copy_durably((dir / "missing").c_str(), (dir / "copy").c_str()), -1);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"file.db", "taken"}));
}

// A held temporary is the sign of a live writer: it cannot be made twice,
// taken or cleared away while its handle is open; once closed, the clearing
// removes it. Neither a folder nor a link is ever removed.
TEST(host_durable_files, a_held_file_is_cleared_only_once_let_go) {
  kesta_test::temp_dir dir;
  const std::string held = (dir / ".file.db.new-1").string();
  int handle = kesta::host_create_held(held.c_str(), false);
  ASSERT_GE(handle, 0);
  errno = 0;
  EXPECT_EQ(kesta::host_create_held(held.c_str(), false), -1);
  EXPECT_EQ(errno, EEXIST);
  errno = 0;
  EXPECT_EQ(kesta::host_hold_existing(held.c_str()), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(kesta::host_remove_unheld(held.c_str()), 0);
  EXPECT_TRUE(fs::exists(held));

  kesta::host_close(handle);
  int again = kesta::host_hold_existing(held.c_str());
  EXPECT_GE(again, 0) << "a file nobody holds can be taken over";
  kesta::host_close(again);
  EXPECT_EQ(kesta::host_remove_unheld(held.c_str()), 1);
  EXPECT_FALSE(fs::exists(held));
  EXPECT_EQ(kesta::host_remove_unheld(held.c_str()), 0) << "nothing there";

  fs::create_directory(dir / "folder");
  kesta_test::write_text(dir / "target", "kept");
  fs::create_symlink(dir / "target", dir / "link");
  EXPECT_EQ(kesta::host_remove_unheld((dir / "folder").c_str()), 0);
  EXPECT_NE(kesta::host_remove_unheld((dir / "link").c_str()), 1);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"folder", "target", "link"}));
}

}  // namespace
