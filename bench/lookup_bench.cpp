// Cost of one field lookup as the schema grows: the name index against the
// plain scan of record types and field ranges it replaces.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "field_lookup.h"

namespace {

using namespace kesta;

std::vector<std::string> names;   // keeps the texts the tables point at

// A dictionary of `types` record types and `fields` fields, interleaved.
void make_dictionary(int types, int fields) {
  dict = data_dictionary{};
  names.clear();
  // The tables keep c_str() pointers into these strings. Growing the vector would move the
  // strings, and short texts stored inside the string object would move with them, so room for all
  // is reserved first.
  names.reserve(static_cast<std::size_t>(types + fields));
  dict.NREC = static_cast<std::int16_t>(types);
  dict.NFLD = static_cast<std::int16_t>(fields);
  // Record types and fields are numbered from 1, hence one extra entry; entry 0 stays an empty
  // name.
  dict.record_names.entries.assign(static_cast<std::size_t>(types) + 1, "");
  dict.field_names.entries.assign(static_cast<std::size_t>(fields) + 1, "");
  dict.fields.assign(static_cast<std::size_t>(fields) + 1, {});
  dict.field_range.assign(static_cast<std::size_t>(types) + 1, {0, 0});
  char text[64];
  for (int r = 1; r <= types; ++r) {
    std::snprintf(text, sizeof text, "REC%03d", r);
    names.emplace_back(text);
    dict.record_names.entries[static_cast<std::size_t>(r)] = names.back().c_str();
  }
  for (int f = 1; f <= fields; ++f) {
    // Deals the fields out in turn: with 10 types and 200 fields, type 1 gets fields 1, 11, ...
    // 191, so its range spans 191 entries for 20 fields of its own.
    int r = (f - 1) % types + 1;
    std::snprintf(text, sizeof text, "FIELD_%04d_NAME", f);
    names.emplace_back(text);
    dict.field_names.entries[static_cast<std::size_t>(f)] = names.back().c_str();
    dict.fields[static_cast<std::size_t>(f)] = {static_cast<std::int16_t>(r), 3, 10, 5, 0, 0};
    field_span& span = dict.field_range[static_cast<std::size_t>(r)];
    // A first of 0 means no field yet; as f only rises, the last assignment leaves the highest
    // field in span.last.
    if (span.first == 0) span.first = static_cast<std::int16_t>(f);
    span.last = static_cast<std::int16_t>(f);
  }
}

// Requests for the last fields of the last record type: the scan's worst case.
std::vector<std::string> make_requests(int types, int fields) {
  std::vector<std::string> requests;
  // At most 64 requests, from the highest field down. Neighbouring fields belong to different
  // types: with 255 types and 2600 fields, field 2600 asks type 50, field 2551 type 1 and field
  // 2550 type 255.
  for (int f = fields; f > fields - 64 && f > 0; --f) {
    // The zero fill supplies the NUL after each name, which both lookups require within the 9 and
    // 45 bytes.
    std::string request(54, '\0');
    int r = (f - 1) % types + 1;
    std::string t = dict.record_names.entries[static_cast<std::size_t>(r)];
    std::string n = dict.field_names.entries[static_cast<std::size_t>(f)];
    request.replace(0, t.size(), t);
    request.replace(9, n.size(), n);
    requests.push_back(request);
  }
  return requests;
}

// The scan the index replaces: lowest record type by name, then its range.
int scan_lookup(const unsigned char* request) {
  const char* record = reinterpret_cast<const char*>(request);
  const char* field = record + 9;
  // strcmp below stops only at a NUL, so each name must have one within its width.
  if (std::memchr(record, 0, 9) == nullptr || std::memchr(field, 0, 45) == nullptr) return -1;
  for (int r = 1; r <= dict.NREC; ++r) {
    if (std::strcmp(dict.record_names.entries[static_cast<std::size_t>(r)], record) != 0) continue;
    const field_span& span = dict.field_range[static_cast<std::size_t>(r)];
    for (int f = span.first; f != 0 && f <= span.last; ++f) {
      const field_entry& e = dict.fields[static_cast<std::size_t>(f)];
      if (e.record_type == r && e.type_code != TYPE_HIDDEN &&
          std::strcmp(dict.field_names.entries[static_cast<std::size_t>(f)], field) == 0)
        return f;
    }
    // The first type with the name decides, as in the index, even if the field is not in its
    // range.
    return -1;
  }
  return -1;
}

void index_lookup(benchmark::State& state) {
  int types = static_cast<int>(state.range(0)), fields = static_cast<int>(state.range(1));
  make_dictionary(types, fields);
  field_index index;
  // Built outside the timed loop, so the figures hold lookups alone and not the cost of filling
  // the maps.
  index.build();
  auto requests = make_requests(types, fields);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.lookup_request(
        reinterpret_cast<const unsigned char*>(requests[i].data())));
    i = (i + 1) % requests.size();
  }
}

void scan(benchmark::State& state) {
  int types = static_cast<int>(state.range(0)), fields = static_cast<int>(state.range(1));
  make_dictionary(types, fields);
  auto requests = make_requests(types, fields);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scan_lookup(reinterpret_cast<const unsigned char*>(requests[i].data())));
    i = (i + 1) % requests.size();
  }
}

// Each pair is record types, then fields; both benchmarks take the same pairs so that their times
// can be compared.
BENCHMARK(index_lookup)->Args({10, 200})->Args({100, 2000})->Args({255, 2600});
BENCHMARK(scan)->Args({10, 200})->Args({100, 2000})->Args({255, 2600});

}  // namespace

BENCHMARK_MAIN();
