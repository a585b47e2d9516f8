// The wildcard matcher on the inputs that are worst for a backtracking
// matcher: many stars before a letter that never comes, and long patterns of
// single-character elements. Time grows with text length times pattern
// length at most.
#include <benchmark/benchmark.h>

#include <string>

#include "cmd/wild_match.h"

namespace {

// `stars` stars and a b, against `letters` a's: no match, every split tried
// by a backtracking matcher.
void stars_before_a_missing_letter(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(1)), 'a');
  const std::string pattern = std::string(static_cast<std::size_t>(state.range(0)), '*') + "b";
  for (auto _ : state) benchmark::DoNotOptimize(kesta::wild_match(text.c_str(), pattern.c_str()));
}
BENCHMARK(stars_before_a_missing_letter)->Args({11, 30})->Args({8, 60})->Args({1000, 10000});

// Stars between letters: each star tries the text left after the one before.
void stars_between_letters(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  std::string pattern;
  for (int i = 0; i < 20; ++i) pattern += "*a";
  pattern += "*b";
  for (auto _ : state) benchmark::DoNotOptimize(kesta::wild_match(text.c_str(), pattern.c_str()));
}
BENCHMARK(stars_between_letters)->Arg(100)->Arg(10000);

// As many "?" as letters: one step per character, no recursion.
void question_marks(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  const std::string pattern(static_cast<std::size_t>(state.range(0)), '?');
  for (auto _ : state) benchmark::DoNotOptimize(kesta::wild_match(text.c_str(), pattern.c_str()));
}
BENCHMARK(question_marks)->Arg(300000);

// The patterns the programs use.
void batch_file_name(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kesta::wild_match("C:\\DIR\\SETUP.BAT", "*.[Bb][Aa][Tt]"));
}
BENCHMARK(batch_file_name);

}  // namespace

BENCHMARK_MAIN();
