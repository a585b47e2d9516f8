// The safety copy: the original bytes of the file, kept beside it until the
// conversion is complete, so that no stop half-way loses them.
#pragma once

#include <string>

namespace kesta {

// The copy's name: the file's name with ".before-byteflip" after it; for a
// symbolic link, the name of the file the link leads to.
std::string safety_copy_name(const char* name);

// Ends the program with status 1, saying how to restore, when a copy left by
// a conversion that did not finish is still there.
void refuse_leftover_copy(const char* name);

// Tells the user where the copy will be kept (part of the warning).
void announce_safety_copy(const char* name);

// Makes the copy and flushes it to disk; when it cannot be made, ends the
// program with status 1 before anything is changed.
void make_safety_copy(const char* name);

// Puts the converted file on the disk; when that fails, the copy stays and
// the program ends with status 1.
void flush_converted(const char* name, int database_handle);

// Removes the copy, once the converted file is on the disk. A copy that
// cannot be removed is named, and the program ends with status 1.
void remove_safety_copy(const char* name);

}  // namespace kesta
