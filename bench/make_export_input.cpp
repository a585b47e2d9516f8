// make_export_input FILE COUNT: a database of COUNT records in use (30 bytes
// each, in ten extents) for the export and check benchmarks. The builder
// lays the file out; the records are then written in large pieces, each
// with its own number, a text holding a comma and quotes, and a balance.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db_create.h"
#include "records/layout.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_export_input FILE COUNT\n");
    return 2;
  }
  const std::string path = argv[1];
  const long long count = std::atoll(argv[2]);
  if (count < 10) {
    std::fprintf(stderr, "make_export_input: COUNT must be 10 or more\n");
    return 2;
  }
  const long long per_extent = (count + 9) / 10;
  const std::string source = R"({"record_types": [{"name": "CUST", "per_extent": )" + std::to_string(per_extent) +
                             R"(, "extents": 10, "next_record": )" + std::to_string(count + 1) + R"(}],
    "fields": [{"name": "NAME", "record_type": 1, "type": 5, "length": 20},
               {"name": "BALANCE", "record_type": 1, "type": 4},
               {"name": "AGE", "record_type": 1, "type": 1}]})";
  try {
    kesta::dbtool::create_database(source, path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_export_input: %s\n", e.what());
    return 1;
  }
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) return 1;
  std::uint8_t descriptor[kesta::DESCRIPTOR_SIZE];
  std::fseek(file, kesta::descriptor_position(1), SEEK_SET);
  if (std::fread(descriptor, 1, sizeof descriptor, file) != sizeof descriptor) return 1;
  constexpr int RECORD = 30;
  std::vector<std::uint8_t> piece;
  long long n = 1;
  for (int k = 0; k < kesta::EXTENT_COUNT && n <= count; ++k) {
    long long start = kesta::get_int32(descriptor + kesta::DESC_EXTENT_START + 4 * k);
    std::fseek(file, static_cast<long>(start * kesta::BLOCK_BYTES), SEEK_SET);
    for (long long s = 0; s < per_extent && n <= count;) {
      piece.clear();
      for (int i = 0; i < 65536 && s < per_extent && n <= count; ++i, ++s, ++n) {
        std::uint8_t record[RECORD];
        std::memset(record, ' ', sizeof record);
        kesta::put_int16(record, 1);
        kesta::put_int16(record + 2, 0);
        char name[40];
        int length = std::snprintf(name, sizeof name, "Name, \"%lld\"", n);
        std::memcpy(record + 4, name, static_cast<std::size_t>(std::min(length, 20)));
        kesta::put_int32(record + 24, static_cast<std::int32_t>(n * 7 - 1000000));
        kesta::put_int16(record + 28, static_cast<std::int16_t>(n % 100));
        piece.insert(piece.end(), record, record + RECORD);
      }
      if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) return 1;
    }
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
