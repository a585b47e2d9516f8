// What a program must say on any end while a change of its is under way.
// Apart from the exit itself, which the fuzzing build replaces.
#include <cstdio>

#include "core/reporting.h"

namespace kesta {
namespace {

void (*last_words)(int code) = nullptr;

}  // namespace

void set_last_words(void (*words)(int code)) { last_words = words; }

void say_last_words(int code) {
  // Said once, even when the words themselves end in a report.
  if (auto words = last_words) {
    last_words = nullptr;
    words(code);
    std::fflush(stderr);
  }
}

}  // namespace kesta
