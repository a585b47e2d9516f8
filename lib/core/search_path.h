// Files opened along a search path, and the registry of the handles opened.
#pragma once

#include <cstdio>

namespace kesta {

constexpr int OPEN_TEXT = 1;
constexpr int OPEN_BINARY = 2;

constexpr int HANDLE_SLOTS = 20;
constexpr int SEARCH_PATH_MAX = 255;

// Next candidate along `path_list` (null continues the search started last);
// "" for an element that names an unset variable; null at the end. Points to
// a static buffer.
const char* path_next(const char* path_list, const char* name);

int path_open(const char* path_list, const char* name, int oflag, int flags);
std::FILE* path_fopen(const char* path_list, const char* name, const char* mode, int flags);

int open_registered(const char* path, int oflag, int flags, int pmode = 0);
std::FILE* fopen_registered(const char* path, const char* mode, int flags);
std::FILE* fdopen_registered(int handle, const char* mode, int flags);

int close_handle(int handle);
int close_stream(std::FILE* stream);
void close_all();

// True when `handle` has a registry slot (tests and the exit path use it).
bool handle_registered(int handle);

}  // namespace kesta
