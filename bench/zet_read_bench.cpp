// Reading and checking ZET sources of 100,000 lines: a clean schema as large
// as the file layout holds among comments, one error a line, and one record
// type of 100,000 fields, far past what the file holds. Time grows with the
// length of the source, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "zet_lang/zet_source.h"

namespace {

constexpr int LINES = 100000;

// 150 record types of 10 fields, near what the layout holds (the texts
// start below byte 32768), each line followed by comments up to LINES.
std::string clean_source() {
  std::string statements;
  int count = 0;
  for (int r = 1; r <= 150; ++r) {
    statements += "record R" + std::to_string(r) + " \"Type " + std::to_string(r) + "\"\n  key K\n";
    statements += "  field K text 8 \"Key\"\n";
    for (int f = 1; f < 10; ++f) statements += "  field F" + std::to_string(f) + " integer \"Field\"\n";
    statements += "end\n";
    count += 13;
  }
  std::string text;
  int comments_each = (LINES - count) / count;
  std::size_t from = 0;
  for (std::size_t at; (at = statements.find('\n', from)) != std::string::npos; from = at + 1) {
    text += statements.substr(from, at + 1 - from);
    for (int c = 0; c < comments_each; ++c) text += "# a comment\n";
  }
  return text;
}

std::string error_lines() {
  std::string text;
  for (int i = 0; i < LINES; ++i) text += "fild F" + std::to_string(i) + " integer\n";
  return text;
}

std::string one_huge_record() {
  std::string text = "record A\n";
  for (int i = 0; i < LINES; ++i) text += "  field F" + std::to_string(i) + " integer\n";
  return text + "end\n";
}

void read_zet_source(benchmark::State& state, const std::string& source, std::size_t errors) {
  for (auto _ : state) {
    kesta::dbtool::zet_result result = kesta::dbtool::read_zet(source);
    if (result.errors.size() != errors) state.SkipWithError("unexpected error count");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void clean_schema(benchmark::State& state) { read_zet_source(state, clean_source(), 0); }
void an_error_a_line(benchmark::State& state) { read_zet_source(state, error_lines(), LINES); }
void fields_past_the_layout(benchmark::State& state) { read_zet_source(state, one_huge_record(), 2); }

BENCHMARK(clean_schema)->Unit(benchmark::kMillisecond);
BENCHMARK(an_error_a_line)->Unit(benchmark::kMillisecond);
BENCHMARK(fields_past_the_layout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
