#include "ask_proceed.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kesta {

namespace {

// The end of input is an answer (no); a failed read is not, and is named.
int read_answer_character() {
  errno = 0;
  int c = std::getchar();
  if (c == EOF && std::ferror(stdin)) {
    int cause = errno;
    std::fprintf(stderr, "\nCannot read the answer from standard input: %s\n", std::strerror(cause));
  }
  return c;
}

}  // namespace

int ask_proceed(const char* prompt) {
  for (;;) {
    std::fputs(prompt, stderr);
    int c = read_answer_character();
    if (c != '\n' && c != EOF) {
      int rest;
      do rest = read_answer_character();
      while (rest != '\n' && rest != EOF);
    }
    if (std::ferror(stdin)) return 0;   // no answer at all
    if (c == 'y' || c == 'Y') return 1;
    if (c == 'n' || c == 'N' || c == EOF) return 0;
  }
}

}  // namespace kesta
