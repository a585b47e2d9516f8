// The safety copy: the original bytes of the file, kept beside it until the
// conversion is complete, so that no stop half-way loses them.
#pragma once

#include <string>

namespace kesta {

// The copy's name: the file's name with ".before-byteflip" after it; for a
// symbolic link, the name of the file the link leads to.
std::string safety_copy_name(const char* name);

// The name the copy takes once the conversion is complete, until it is
// removed: the copy's name with ".done" after it. Only a complete
// conversion gives it, so a copy under it is known to be no longer needed.
std::string finished_copy_name(const char* name);

// Ends the program with status 1, saying what the copy is and how to
// restore or remove it, when a copy from an earlier run is still there.
// `handle` is the file's, to tell whether it reads in this machine's order.
void refuse_leftover_copy(const char* name, int handle);

// Ends the program with status 1 when the file system of the file (open
// on `handle`) has no room for a copy of its `size` bytes and for the
// holes of the file, which the conversion fills.
void refuse_without_room(const char* name, int handle, long long size);

// Tells the user where the copy will be kept (part of the warning).
void announce_safety_copy(const char* name);

// Makes the copy of the `size` bytes and flushes it to disk; when it cannot
// be made, ends the program with status 1 before anything is changed. An
// interrupt (or SIGTERM, SIGHUP, quit) during the copy ends it at once, with
// no copy left: the caller catches them first (host_catch_stop_signals).
void make_safety_copy(const char* name, long long size);

// For the moment between the copy and the first change: when a signal was
// caught, removes the copy and ends the program with 128 + the signal.
void end_if_interrupted(const char* name);

// From the first change on: any end of the program but a complete
// conversion says where the original is and the command that puts it back.
void advise_restore_on_failure(const char* name);

// Puts the converted file on the disk; when that fails, the copy stays and
// the program ends with status 1.
void flush_converted(const char* name, int database_handle);

// Once the converted file is on the disk: the copy takes its finished name
// and the advice of a failure is no longer given.
void mark_conversion_complete(const char* name);

// Removes the copy. A copy that cannot be removed is named, and the
// program ends with status 1.
void remove_safety_copy(const char* name);

// After a success: a second name the copy was made under (where the file
// system has no nameless files) that could not be removed is named on
// standard error, for the user to remove; the next copy removes it too.
void report_leftovers(const char* name);

}  // namespace kesta
