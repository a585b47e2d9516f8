// What another user of the machine can leave in a folder that everyone may
// write, at a name a program chooses itself: a symbolic link or a FIFO of
// theirs. Tests run as root, which makes them and gives them away.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace kesta_test {

// The user and group "nobody": another user than the one running the tests.
constexpr uid_t OTHER_USER = 65534;
constexpr gid_t OTHER_GROUP = 65534;

inline void plant_foreign_link(const std::filesystem::path& at, const std::filesystem::path& target) {
  std::filesystem::create_symlink(target, at);
  ASSERT_EQ(::lchown(at.c_str(), OTHER_USER, OTHER_GROUP), 0) << "giving " << at << " away needs root";
}

inline void plant_foreign_fifo(const std::filesystem::path& at) {
  ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0) << at;
  ASSERT_EQ(::lchown(at.c_str(), OTHER_USER, OTHER_GROUP), 0) << "giving " << at << " away needs root";
}

}  // namespace kesta_test
