// Writes the inputs of the ATLOOK benchmark into a folder: source.json, a
// dictionary of 100 record types and 2,000 fields (fields of all types
// interleaved, so every field range spans nearly the whole table; 15-byte
// names, since the trimmed names must fit 32767 bytes), and
// requests, COUNT 54-byte lookups, found and not found, spread over all
// record types and fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int RECORD_TYPES = 100;
constexpr int FIELDS = 2000;

std::string type_name(int r) {
  char name[16];
  std::snprintf(name, sizeof name, "REC%03d", r);
  return name;
}

std::string field_name(int f) {
  char name[48];
  std::snprintf(name, sizeof name, "FIELD_%04d_NAME", f);
  return name;
}

int type_of(int f) { return (f - 1) % RECORD_TYPES + 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_atlook_inputs FOLDER COUNT\n");
    return 2;
  }
  std::string folder = argv[1];
  long count = std::atol(argv[2]);

  std::ofstream source(folder + "/source.json");
  source << "{\"header\": {\"hash_slots\": 1024},\n\"record_types\": [\n";
  for (int r = 1; r <= RECORD_TYPES; ++r)
    source << (r > 1 ? ",\n" : "") << "{\"name\": \"" << type_name(r) << "\", \"extents\": 0}";
  source << "],\n\"fields\": [\n";
  for (int f = 1; f <= FIELDS; ++f)
    source << (f > 1 ? ",\n" : "") << "{\"name\": \"" << field_name(f) << "\", \"record_type\": "
           << type_of(f) << ", \"type\": 5, \"length\": " << (f % 40 + 1) << "}";
  source << "]}\n";
  if (!source) return 1;

  std::ofstream requests(folder + "/requests", std::ios::binary);
  char request[54];
  unsigned long state = 12345;
  for (long i = 0; i < count; ++i) {
    state = state * 6364136223846793005UL + 1442695040888963407UL;
    int f = static_cast<int>((state >> 33) % FIELDS) + 1;
    // One in four asks the field under the wrong record type: not found after
    // the whole range.
    int r = (i % 4 == 3) ? type_of(f) % RECORD_TYPES + 1 : type_of(f);
    std::memset(request, 0, sizeof request);
    std::string t = type_name(r), n = field_name(f);
    std::memcpy(request, t.data(), t.size());
    std::memcpy(request + 9, n.data(), n.size());
    requests.write(request, sizeof request);
  }
  return requests ? 0 : 1;
}
