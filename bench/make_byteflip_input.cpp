// make_byteflip_input DIR MIB [FREE_EVERY]: writes DIR/foreign.db, a database
// of about MIB mebibytes written by the builder in the order "both" (16-bit
// values high byte first, 32-bit values high half first), and DIR/native.db,
// the same file natively. Two record types with 16-bit, 32-bit and text
// fields and a link between them fill ten extents each; every FREE_EVERY-th
// record (500th by default) is free, all of them on the free chain. It
// prints the byte where the data area starts, from which the converted file
// must equal the native one.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "build/db_image.h"
#include "build/db_records.h"
#include "build/db_source.h"
#include "build/foreign_order.h"
#include "format/layout.h"

namespace {

using namespace kesta;
using namespace kesta::dbtool;

// Record lengths the builder gives these types (fields, then the link), to
// size the extents.
constexpr long ITEM_WORDS = 3 + 6 + 15 + 1 + 2 + 2 + 1 + 1 + 6;
constexpr long ORDER_WORDS = 3 + 4 + 1 + 2 + 2 + 6;
constexpr long DEFAULT_FREE_EVERY = 500;

std::string source(long item_per_extent, long order_per_extent) {
  return R"({
  "header": {"hash_slots": 1021},
  "record_types": [
    {"name": "ITEM", "text": "Items", "per_extent": )" + std::to_string(item_per_extent) + R"(, "extents": 10,
     "records": [{"fields": {"CODE": "A-000000001", "NAME": "Widget, blue, 30 mm", "QTY": 12,
                             "PRICE": 123456, "TOTAL": -7000000, "FLAG": 32768, "KIND": 3}}]},
    {"name": "ORDER", "text": "Orders", "per_extent": )" + std::to_string(order_per_extent) + R"(, "extents": 10,
     "records": [{"fields": {"NO": "O0000001", "COUNT": 5, "SUM": 99999, "DATE": 19860623}}]}
  ],
  "fields": [
    {"name": "CODE", "record_type": "ITEM", "type": 5, "length": 11},
    {"name": "NAME", "record_type": "ITEM", "type": 5, "length": 30},
    {"name": "QTY", "record_type": "ITEM", "type": 1},
    {"name": "PRICE", "record_type": "ITEM", "type": 2},
    {"name": "TOTAL", "record_type": "ITEM", "type": 4},
    {"name": "FLAG", "record_type": "ITEM", "type": 3},
    {"name": "KIND", "record_type": "ITEM", "type": 7},
    {"name": "NO", "record_type": "ORDER", "type": 5, "length": 8},
    {"name": "COUNT", "record_type": "ORDER", "type": 1},
    {"name": "SUM", "record_type": "ORDER", "type": 4},
    {"name": "DATE", "record_type": "ORDER", "type": 2}
  ],
  "links": [{"type_a": "ITEM", "type_b": "ORDER"}]
})";
}

long record_length(const std::vector<std::uint8_t>& image, int record_type) {
  int nrec = get_int16(image.data() + HDR_NREC);
  return get_int16(image.data() + schema_start(nrec) + 2 * (nrec + 1) + 2 * record_type);
}

// Record 1 of the type copied to every record of its extents, each with its
// own number in its 32-bit fields; every `free_every`-th record is free, on
// the chain in record order.
void fill_records(std::vector<std::uint8_t>& image, int record_type, long length_words, long free_every) {
  db_header h{};
  read_header(image.data(), h);
  record_descriptor d{};
  read_descriptor_bytes(image.data() + descriptor_position(record_type), d);
  auto byte_of = [&](long n) {
    long k = (n - 1) / d.per_extent, s = (n - 1) % d.per_extent;
    return 2L * (BLOCK_WORDS * (h.volumes[0].base_block + d.extent_start[k]) + s * length_words);
  };
  long record_bytes = 2 * length_words;
  std::vector<std::uint8_t> first(image.begin() + byte_of(1), image.begin() + byte_of(1) + record_bytes);
  long records = 10L * d.per_extent;
  for (long n = 2; n <= records; ++n) {
    std::uint8_t* at = image.data() + byte_of(n);
    if (n % free_every == 0) {
      std::fill(at, at + record_bytes, 0);
      put_int32(at + 2 * (REC_FREE_NEXT - 1), n + free_every <= records ? static_cast<std::int32_t>(n + free_every) : 0);
      continue;
    }
    std::copy(first.begin(), first.end(), at);
    put_int32(at + record_bytes - 12, static_cast<std::int32_t>(n));   // the link values
    put_int32(at + record_bytes - 8, static_cast<std::int32_t>(n * 3));
  }
  d.next_record = static_cast<std::int32_t>(records + 1);
  d.free_head = free_every <= records ? static_cast<std::int32_t>(free_every) : 0;
  write_descriptor_bytes(image.data() + descriptor_position(record_type), d);
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  long free_every = argc == 4 ? std::atol(argv[3]) : DEFAULT_FREE_EVERY;
  if ((argc != 3 && argc != 4) || free_every < 2) {
    std::fprintf(stderr, "usage: make_byteflip_input DIR MIB [FREE_EVERY (2 or more)]\n");
    return 2;
  }
  std::string dir = argv[1];
  long mib = std::atol(argv[2]);
  long bytes = mib << 20;
  // Two thirds of the file for items, one third for orders, ten extents each.
  long item_per_extent = bytes * 2 / 3 / 10 / (2 * ITEM_WORDS);
  long order_per_extent = bytes / 3 / 10 / (2 * ORDER_WORDS);
  try {
    nlohmann::json json = nlohmann::json::parse(source(item_per_extent, order_per_extent));
    db_source db = parse_source(json);
    records_source records = parse_records(json, db);
    prepare_records(db, records);
    std::vector<std::uint8_t> image = build_image(db);
    write_records(image, db, records);
    for (int r = 1; r <= 2; ++r) fill_records(image, r, record_length(image, r), free_every);
    long data_start = 2L * get_int32(image.data() + HDR_SDAREA);
    if (!write_file(dir + "/native.db", image)) return 1;
    database_to_order(image, byte_order::both);
    if (!write_file(dir + "/foreign.db", image)) return 1;
    std::printf("%ld\n", data_start);
  } catch (const source_error& e) {
    std::fprintf(stderr, "make_byteflip_input: %s\n", e.what());
    return 1;
  }
  return 0;
}
