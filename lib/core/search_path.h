// Files opened along a search path, and the registry of the handles opened.
#pragma once

#include <cstdio>
#include <string>

namespace kesta {

constexpr int OPEN_TEXT = 1;
constexpr int OPEN_BINARY = 2;
// A name the system chose (host_chosen_names.h): found without regard to
// case when the exact one is missing; never another user's link, a FIFO or
// a device.
constexpr int OPEN_CHOSEN = 4;

constexpr int HANDLE_SLOTS = 20;
constexpr int SEARCH_PATH_MAX = 255;

// Next candidate along `path_list` (null continues the search started last);
// "" for an element that names an unset variable; null at the end. Points to
// a static buffer.
const char* path_next(const char* path_list, const char* name);

// Opens the system's own `name` at the first candidate along `path_list`
// where it can be opened, as a chosen name (OPEN_CHOSEN). A candidate
// refused under that rule ends the search: -1 (null), errno the refusal,
// path_refusal() the words that name the file and say why.
int path_open(const char* path_list, const char* name, int oflag, int flags);
std::FILE* path_fopen(const char* path_list, const char* name, const char* mode, int flags);

// "NAME: why" for the last refusal of a chosen name; "" when errno is none.
std::string path_refusal(int error);

int open_registered(const char* path, int oflag, int flags, int pmode = 0);
std::FILE* fopen_registered(const char* path, const char* mode, int flags);
std::FILE* fdopen_registered(int handle, const char* mode, int flags);

int close_handle(int handle);
int close_stream(std::FILE* stream);
void close_all();

// True when `handle` has a registry slot (tests and the exit path use it).
bool handle_registered(int handle);

}  // namespace kesta
