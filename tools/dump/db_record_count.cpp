// Counting the records of a file through its dump.
#include "dump/db_record_count.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "build/whole_file.h"
#include "read/db_file.h"

#include "dump/db_dump.h"
#include "build/db_records.h"
#include "build/db_source.h"
#include "format/layout.h"

namespace kesta::dbtool {

namespace {

// Records that lie past the end of the file could not be counted, so a file
// whose extents do not fit it (one written with another word order, say) is
// not taken for an empty one.
void check_extents(const std::vector<std::uint8_t>& file) {
  // Nothing here tests the header or NREC; the caller runs dump_image first, which refuses a file
  // whose counts do not fit.
  db_header h{};
  read_header(file.data(), h);
  for (int r = 1; r <= h.NREC; ++r) {
    record_descriptor d{};
    read_descriptor_bytes(file.data() + descriptor_position(r), d);
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      // A start block of 0 marks an extent that is not set, and extents on volumes other than 0
      // are not looked for in this file.
      if (d.extent_start[k] == 0 || d.extent_volume[k] != 0) continue;
      // Block number to words to bytes, in 64 bits so that large block numbers cannot overflow.
      // Only the first byte of the extent has to lie in the file; an extent that begins inside and
      // runs past the end is accepted.
      long long byte = 2LL * BLOCK_WORDS * (static_cast<long long>(h.volumes[0].base_block) + d.extent_start[k]);
      if (d.per_extent < 0 || byte < 0 || byte >= static_cast<long long>(file.size()))
        throw source_error("damaged file: extent " + std::to_string(k) + " of record type " +
                           std::to_string(r) + " lies outside the file");
    }
  }
}

constexpr std::int64_t WHOLE_FILE_MAX = 16 << 20;   // read whole and dumped
constexpr std::size_t WALK_PIECE = 1 << 20;           // records read together

[[noreturn]] void damaged(const std::string& what) { throw source_error("damaged file: " + what); }

// Reads exactly `count` bytes at `at`, or says why not.
void read_exactly(db_file& file, std::int64_t at, std::uint8_t* into, std::size_t count, const char* what) {
  // The two errors stay apart: a failed read gives file_read_error, while a file that is merely
  // too short is reported as damaged.
  if (file.read_at(at, into, count) == count) return;
  if (file.failed()) throw file_read_error(file.failure());
  damaged(std::string(what) + " run past the end of the file");
}

// Records in use among the allocated records of extent k of one type.
long count_extent(db_file& file, std::int64_t first_byte, std::int64_t records, long length) {
  // `length` is in words and must be above 0, or the division below is by zero. A length of 100
  // gives 200-byte records, 5242 of them to a piece, so that no record straddles two pieces.
  auto record_bytes = static_cast<std::size_t>(2 * length);
  std::size_t per_piece = std::max<std::size_t>(1, WALK_PIECE / record_bytes);
  std::vector<std::uint8_t> piece(per_piece * record_bytes);
  long count = 0;
  for (std::int64_t done = 0; done < records;) {
    std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(records - done, static_cast<std::int64_t>(per_piece)));
    std::size_t got = file.read_at(first_byte + done * static_cast<std::int64_t>(record_bytes), piece.data(), take * record_bytes);
    if (file.failed()) throw file_read_error(file.failure());
    // A short read is not an error here. If 450 bytes arrive for 200-byte records, offsets 0, 200
    // and 400 are tested, so a record cut off by the end still counts when its first word is
    // there.
    for (std::size_t i = 0; i + 2 <= got; i += record_bytes)
      if (get_int16(piece.data() + i) > 0) ++count;
    if (got < take * record_bytes) break;   // the rest lies past the end of the file
    done += static_cast<std::int64_t>(take);
  }
  return count;
}

long records_in_large_file(db_file& file) {
  std::uint8_t head[HEADER_SIZE];
  read_exactly(file, 0, head, sizeof head, "the header");
  db_header h{};
  read_header(head, h);
  // NREC sizes the buffer and sets the positions below, so it is tested before either is used.
  if (h.NREC < 0 || h.NREC > NREC_MAX) damaged("NREC " + std::to_string(h.NREC) + " lies outside 0 to 255");
  std::vector<std::uint8_t> lengths(2 * (static_cast<std::size_t>(h.NREC) + 1));
  read_exactly(file, schema_start(h.NREC) + 2 * (h.NREC + 1), lengths.data(), lengths.size(), "the record lengths");
  long count = 0;
  for (int r = 1; r <= h.NREC; ++r) {
    std::uint8_t at[DESCRIPTOR_SIZE];
    read_exactly(file, descriptor_position(r), at, sizeof at, "the descriptors");
    record_descriptor d{};
    read_descriptor_bytes(at, d);
    long length = get_int16(lengths.data() + 2 * r);
    std::int64_t allocated = std::min<std::int64_t>(static_cast<std::int64_t>(d.next_record) - 1,
                                                    static_cast<std::int64_t>(EXTENT_COUNT) * d.per_extent);
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      if (d.extent_start[k] == 0 || d.extent_volume[k] != 0) continue;
      std::int64_t byte = 2LL * BLOCK_WORDS * (static_cast<std::int64_t>(h.volumes[0].base_block) + d.extent_start[k]);
      if (d.per_extent < 0 || byte < 0 || byte >= file.size())
        damaged("extent " + std::to_string(k) + " of record type " + std::to_string(r) + " lies outside the file");
      // The allocated records are spread over the extents in order. With next_record 151 and
      // per_extent 100, 150 are allocated: extent 0 has 100, extent 1 has 50, and later ones come
      // out at 0 or below and are skipped.
      std::int64_t in_extent = std::min<std::int64_t>(allocated - static_cast<std::int64_t>(k) * d.per_extent, d.per_extent);
      if (length > 0 && in_extent > 0) count += count_extent(file, byte, in_extent, length);
    }
  }
  return count;
}

}  // namespace

long records_in_use(const std::string& path) {
  db_file file;
  std::string reason;
  if (!file.open(path, reason)) throw file_read_error(reason);
  if (file.size() > WHOLE_FILE_MAX) return records_in_large_file(file);
  std::vector<std::uint8_t> bytes;
  std::string fault;
  if (!read_whole_file(path, WHOLE_FILE_MAX, bytes, fault)) throw file_read_error(fault);
  // An empty file counts as holding no records; passed on, it would be refused for lacking a
  // header.
  return bytes.empty() ? 0 : records_in_use(bytes);
}

long records_in_use(const std::vector<std::uint8_t>& file) {
  nlohmann::ordered_json dumped = dump_image(file);
  // This has to precede the count, since dump_records passes over extents outside the file without
  // a word and would leave their records out.
  check_extents(file);
  dump_records(file, dumped);
  long count = 0;
  for (const auto& type : dumped["record_types"]) {
    // dump_records adds the key only to types that have something to show.
    if (!type.contains("records")) continue;
    for (const auto& record : type["records"])
      if (!record.contains("free")) ++count;
  }
  return count;
}

}  // namespace kesta::dbtool
