// Records and hash slots of a file, printed so that create writes them again.
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "build/db_records.h"
#include "dump/db_dump.h"
#include "dump/dump_text.h"
#include "format/layout.h"

namespace kesta::dbtool {

namespace {

using nlohmann::ordered_json;

ordered_json value_of(const field_entry& f, const std::uint8_t* at, int size) {
  switch (f.type_code) {
    case 1: case 3: case 7: return get_int16(at);
    case 2: case 4: return get_int32(at);
    case TYPE_TEXT: return padded_text(at, static_cast<std::size_t>(size));
    default: return hex_digits(at, static_cast<std::size_t>(size));
  }
}

// Words of a record as far as its `bytes` hold them: a record shorter than
// its type and status words, or its free-chain link, reads as zeros past
// its end, never the next record's bytes or what lies past the file.
std::int16_t record_int16(const std::uint8_t* at, std::size_t bytes, std::size_t offset) {
  return offset + 2 <= bytes ? get_int16(at + offset) : 0;
}

std::int32_t record_int32(const std::uint8_t* at, std::size_t bytes, std::size_t offset) {
  if (offset + 4 <= bytes) return get_int32(at + offset);
  std::uint8_t held[4] = {};
  for (std::size_t i = 0; offset + i < bytes && i < 4; ++i) held[i] = at[offset + i];
  return get_int32(held);
}

struct schema {
  db_header h{};
  std::vector<std::int16_t> key_field, record_length;
  std::vector<field_entry> fields;
  std::vector<std::string> field_names;
};

schema read_schema(const std::vector<std::uint8_t>& file, const ordered_json& dumped) {
  schema s;
  read_header(file.data(), s.h);
  const std::uint8_t* at = file.data() + schema_start(s.h.NREC);
  for (int r = 0; r <= s.h.NREC; ++r) s.key_field.push_back(get_int16(at + 2 * r));
  at += 2 * (s.h.NREC + 1);
  for (int r = 0; r <= s.h.NREC; ++r) s.record_length.push_back(get_int16(at + 2 * r));
  const std::uint8_t* fields = file.data() + field_table_position(s.h.NREC, s.h.NLINK);
  s.fields.resize(static_cast<std::size_t>(s.h.NFLD) + 1);
  s.field_names.resize(s.fields.size());
  for (int f = 1; f <= s.h.NFLD; ++f) {
    read_field_entry(fields + FIELD_ENTRY_SIZE * f, s.fields[static_cast<std::size_t>(f)]);
    s.field_names[static_cast<std::size_t>(f)] = dumped["fields"][static_cast<std::size_t>(f - 1)]["name"];
  }
  return s;
}

// Byte position of record n in a file of `size` bytes, or -1 when it is not in it.
std::int64_t record_at(std::int64_t size, const schema& s, const record_descriptor& d, long length,
                       std::int32_t n) {
  if (d.per_extent <= 0 || length <= 0 || n < 1) return -1;
  std::int64_t k = (static_cast<std::int64_t>(n) - 1) / d.per_extent;
  std::int64_t pos = (static_cast<std::int64_t>(n) - 1) % d.per_extent;
  if (k >= EXTENT_COUNT || d.extent_start[k] == 0 || d.extent_volume[k] != 0) return -1;
  std::int64_t byte = 2 * (static_cast<std::int64_t>(BLOCK_WORDS) *
                               (s.h.volumes[0].base_block + static_cast<std::int64_t>(d.extent_start[k])) +
                           pos * length);
  if (byte < 0 || byte + 2 * length > size) return -1;
  return byte;
}

// Free records reached from the head, each once.
std::set<std::int32_t> chain_of(std::int64_t size, const dump_reader& read, const schema& s,
                                const record_descriptor& d, long length) {
  std::set<std::int32_t> chain;
  for (std::int32_t n = d.free_head; n > 0 && !chain.count(n);) {
    std::int64_t at = record_at(size, s, d, length, n);
    if (at < 0) break;
    chain.insert(n);
    n = record_int32(read(at, static_cast<std::size_t>(2 * length)), static_cast<std::size_t>(2 * length), 2);
  }
  return chain;
}

ordered_json dump_record(const std::uint8_t* at, long length, int r, std::int32_t n, bool on_chain,
                         const schema& s, const std::vector<bool>& hidden) {
  std::size_t bytes = static_cast<std::size_t>(2 * length);
  std::vector<bool> covered(bytes, false);
  for (std::size_t i = 0; i < 4 && i < bytes; ++i) covered[i] = true;
  ordered_json rec;
  rec["number"] = n;
  std::int16_t word1 = record_int16(at, bytes, 0);
  bool free = on_chain || word1 <= 0;
  if (free) {
    rec["free"] = true;
    if (word1 != 0) rec["word1"] = word1;
    rec["next_free"] = record_int32(at, bytes, 2);
  } else {
    if (word1 != r) rec["word1"] = word1;
    std::int16_t status = record_int16(at, bytes, 2);
    if (status != 0) rec["status"] = static_cast<std::uint16_t>(status);
    if (s.key_field[static_cast<std::size_t>(r)] != 0) rec["hash"] = false;
  }
  ordered_json values = ordered_json::object();
  for (std::size_t f = 1; f < s.fields.size(); ++f) {
    const field_entry& e = s.fields[f];
    int size = field_storage_size(e.type_code, e.length);
    long first = 2L * (e.word_offset - 1);
    if (e.record_type != r || size <= 0 || first < 0 || first + size > static_cast<long>(bytes))
      continue;
    for (int i = 0; i < size; ++i) covered[static_cast<std::size_t>(first + i)] = true;
    if (f < hidden.size() && hidden[f]) continue;
    if (all_zero(at + first, static_cast<std::size_t>(size))) continue;
    values[s.field_names[f]] = value_of(e, at + first, size);
  }
  if (!values.empty()) rec["fields"] = values;
  ordered_json raw = ordered_json::array();
  for (std::size_t i = 0; i < bytes;) {
    if (covered[i] || at[i] == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < bytes && !covered[end] && at[end] != 0) ++end;
    raw.push_back({{"at", i}, {"hex", hex_digits(at + i, end - i)}});
    i = end;
  }
  if (!raw.empty()) rec["raw"] = raw;
  return rec;
}

}  // namespace

void dump_type_records(const std::vector<std::uint8_t>& front, const ordered_json& dumped, std::int64_t size,
                       const dump_reader& read, int r, const std::function<void(ordered_json)>& record,
                       const std::vector<bool>& hidden) {
  schema s = read_schema(front, dumped);
  record_descriptor d{};
  read_descriptor_bytes(front.data() + descriptor_position(r), d);
  long length = s.record_length[static_cast<std::size_t>(r)];
  std::set<std::int32_t> chain = chain_of(size, read, s, d, length);
  for (int k = 0; k < EXTENT_COUNT && d.per_extent > 0 && length > 0; ++k) {
    for (std::int64_t pos = 0; pos < d.per_extent; ++pos) {
      std::int64_t n = k * static_cast<std::int64_t>(d.per_extent) + pos + 1;
      if (n > 0x7FFFFFFF) break;
      std::int64_t at = record_at(size, s, d, length, static_cast<std::int32_t>(n));
      if (at < 0) break;
      auto number = static_cast<std::int32_t>(n);
      bool on_chain = chain.count(number) > 0;
      const std::uint8_t* bytes = read(at, static_cast<std::size_t>(2 * length));
      if (!on_chain && all_zero(bytes, static_cast<std::size_t>(2 * length))) continue;
      record(dump_record(bytes, length, r, number, on_chain, s, hidden));
    }
  }
}

void dump_hash_entries(const std::vector<std::uint8_t>& front, std::int64_t size, const dump_reader& read,
                       const std::function<void(ordered_json)>& entry) {
  db_header h{};
  read_header(front.data(), h);
  std::int64_t start = 2LL * h.HTLSTRT;
  for (std::int64_t i = 0; i < h.HTLTH; ++i) {
    std::int64_t at = start + SLOT_SIZE * i;
    if (at < 0 || at + SLOT_SIZE > size) break;
    const std::uint8_t* bytes = read(at, SLOT_SIZE);
    if (all_zero(bytes, SLOT_SIZE)) continue;
    hash_slot slot{};
    read_slot(bytes, slot);
    entry({{"slot", i}, {"record_type", slot.record_type}, {"check", slot.check}, {"record", slot.record_number}});
  }
}

void dump_records(const std::vector<std::uint8_t>& file, ordered_json& dumped) {
  auto size = static_cast<std::int64_t>(file.size());
  dump_reader read = [&](std::int64_t at, std::size_t) { return file.data() + at; };
  int nrec = static_cast<int>(dumped["record_types"].size());
  for (int r = 1; r <= nrec; ++r) {
    ordered_json records = ordered_json::array();
    dump_type_records(file, dumped, size, read, r, [&](ordered_json rec) { records.push_back(std::move(rec)); });
    if (!records.empty()) dumped["record_types"][static_cast<std::size_t>(r - 1)]["records"] = records;
  }
  ordered_json entries = ordered_json::array();
  dump_hash_entries(file, size, read, [&](ordered_json e) { entries.push_back(std::move(e)); });
  if (!entries.empty()) dumped["hash_entries"] = entries;
}

}  // namespace kesta::dbtool
