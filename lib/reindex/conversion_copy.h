// The safety copy byteflip keeps beside a file while it converts it. While
// a copy under this name is there, the conversion did not finish and the
// file may be half converted: nothing else should write the file until the
// copy is put back (or removed, by a user who knows the file is good).
#pragma once

#include <string>

namespace kesta {

// The copy's name: the file's name with ".before-byteflip" after it; for a
// symbolic link, the name of the file the link leads to, so that a run
// through a link and one through the file's own name find the same copy.
std::string conversion_copy_name(const std::string& name);

// `name` as the user can paste it into a shell command: in single quotes
// unless it is made only of characters that need none.
std::string shell_word(const std::string& name);

// The one command that puts the original back from `copy`.
std::string restore_command(const std::string& name, const std::string& copy);

}  // namespace kesta
