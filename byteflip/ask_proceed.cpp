#include "ask_proceed.h"

#include <cstdio>

namespace kesta {

int ask_proceed(const char* prompt) {
  for (;;) {
    std::fputs(prompt, stderr);
    int c = std::getchar();
    if (c != '\n' && c != EOF) {
      int rest;
      do rest = std::getchar();
      while (rest != '\n' && rest != EOF);
    }
    if (c == 'y' || c == 'Y') return 1;
    if (c == 'n' || c == 'N' || c == EOF) return 0;
  }
}

}  // namespace kesta
