// make_export_input FILE COUNT [keyed|spread]: a database of COUNT records in use (30
// bytes each, in ten extents) for the export and check benchmarks. The
// builder lays the file out; the records are then written in large pieces,
// each with its own number, a text holding a comma and quotes, and a
// balance. With "keyed" the text is the key, and every record is entered in
// a hash table of 1.5 slots a record, as the search looks for it, so that
// the check walks the table too. Those keys spread poorly under the system's
// hash (long runs of used slots); with "spread" the key is instead 16 hex
// digits of a multiple of n, keys it spreads well.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "build/db_create.h"
#include "format/key_hash.h"
#include "format/layout.h"

namespace {

constexpr int RECORD = 30;
constexpr int KEY_SIZE = 20;

// Enters record n, whose key is at `key`, in the table, by linear probing
// from its hash as the search goes.
void enter(std::vector<std::uint8_t>& table, std::int32_t slots, const std::uint8_t* key, long long n) {
  std::int32_t i = kesta::key_hash_slot(kesta::key_hash_value(1, key, KEY_SIZE, kesta::byte_order_probe()), slots);
  while (kesta::get_int32(table.data() + static_cast<std::size_t>(i) * kesta::SLOT_SIZE + 2) != 0)
    i = i + 1 == slots ? 0 : i + 1;
  kesta::hash_slot slot{1, kesta::key_check_byte(key, KEY_SIZE), static_cast<std::int32_t>(n)};
  kesta::write_slot(table.data() + static_cast<std::size_t>(i) * kesta::SLOT_SIZE, slot);
}

}  // namespace

int main(int argc, char** argv) {
  const bool spread = argc == 4 && std::strcmp(argv[3], "spread") == 0;
  const bool keyed = spread || (argc == 4 && std::strcmp(argv[3], "keyed") == 0);
  if (argc != 3 && !keyed) {
    std::fprintf(stderr, "usage: make_export_input FILE COUNT [keyed|spread]\n");
    return 2;
  }
  const std::string path = argv[1];
  const long long count = std::atoll(argv[2]);
  if (count < 10) {
    std::fprintf(stderr, "make_export_input: COUNT must be 10 or more\n");
    return 2;
  }
  const long long per_extent = (count + 9) / 10;
  const long long slots = keyed ? count + count / 2 + 1 : 64;
  const std::string source = R"({"header": {"hash_slots": )" + std::to_string(slots) +
                             R"(}, "record_types": [{"name": "CUST", )" + (keyed ? R"("key_field": "NAME", )" : "") +
                             R"("per_extent": )" + std::to_string(per_extent) +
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
  std::vector<std::uint8_t> table(keyed ? static_cast<std::size_t>(slots) * kesta::SLOT_SIZE : 0);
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
        int length = spread ? std::snprintf(name, sizeof name, "K%016llx", static_cast<unsigned long long>(n) * 0x9E3779B97F4A7C15ULL)
                            : std::snprintf(name, sizeof name, "Name, \"%lld\"", n);
        std::memcpy(record + 4, name, static_cast<std::size_t>(std::min(length, 20)));
        kesta::put_int32(record + 24, static_cast<std::int32_t>(n * 7 - 1000000));
        kesta::put_int16(record + 28, static_cast<std::int16_t>(n % 100));
        if (keyed) enter(table, static_cast<std::int32_t>(slots), record + 4, n);
        piece.insert(piece.end(), record, record + RECORD);
      }
      if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) return 1;
    }
  }
  if (keyed) {
    std::uint8_t header[kesta::HDR_HTLSTRT + 4];
    std::fseek(file, 0, SEEK_SET);
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return 1;
    std::fseek(file, 2L * kesta::get_int32(header + kesta::HDR_HTLSTRT), SEEK_SET);
    if (std::fwrite(table.data(), 1, table.size(), file) != table.size()) return 1;
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
