// Records of the source: reading them, placing them, entering their keys.
#include "build/db_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "format/key_hash.h"
#include "format/layout.h"
#include "build/source_checks.h"

namespace kesta::dbtool {

namespace {

using nlohmann::json;

long long integer(const json& value, const std::string& item, long long low, long long high) {
  if (!value.is_number_integer()) fail(item, "must be an integer");
  // Numbers past the range of long long are out of range whatever the bounds.
  bool huge = value.is_number_unsigned() &&
              value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
  // high + 1 fails the range test below whatever low is. For this, high must stay under the
  // largest long long, as it does in the calls here.
  long long number = huge ? high + 1 : value.get<long long>();
  if (number < low || number > high)
    fail(item, std::to_string(number) + " is outside " + std::to_string(low) + " to " +
                   std::to_string(high));
  return number;
}

// Takes hex of whatever length and leaves it to the caller to compare the result with the space it
// has. An empty text gives no bytes.
std::vector<std::uint8_t> hex_bytes(const json& value, const std::string& item) {
  if (!value.is_string()) fail(item, "must be a text of hex digits");
  std::string hex = value.get<std::string>();
  if (hex.size() % 2 != 0) fail(item, "\"" + hex + "\" has an odd number of hex digits");
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // Both characters are tested before std::stoi sees them, since stoi by itself accepts a
    // leading blank or sign: "+5" would be read as 5.
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
      fail(item, "\"" + hex + "\" is not hex");
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The stored bytes of a field value: numbers in host order, texts blank
// padded, other codes as hex, zero padded.
std::vector<std::uint8_t> value_bytes(const field_source& f, const json& value,
                                      const std::string& item) {
  // The buffer has the full stored size from the start, so a shorter value leaves zeros behind it
  // unless the text case fills them with blanks.
  int size = field_storage_size(f.type_code, f.length);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
  switch (f.type_code) {
    case 1: case 3: case 7:
      // The range joins the signed and the unsigned reading of 16 bits. 65535 and -1 store the
      // same two bytes, and 40000 is stored as -25536. The 32-bit case below does the same up to
      // 4294967295.
      put_int16(bytes.data(), static_cast<std::int16_t>(integer(value, item, -32768, 65535)));
      return bytes;
    case 2: case 4:
      put_int32(bytes.data(),
                static_cast<std::int32_t>(integer(value, item, -2147483648LL, 4294967295LL)));
      return bytes;
    case TYPE_TEXT: {
      if (!value.is_string()) fail(item, "must be a text");
      // The length is compared after bytes_from_text, so it counts stored bytes and not characters
      // of the JSON text.
      std::string text = bytes_from_text(value.get<std::string>(), item);
      if (text.size() > bytes.size())
        fail(item, "\"" + value.get<std::string>() + "\" is longer than " + std::to_string(size) +
                       " bytes");
      // Blanks go in first and the text over them: a 2-byte text in a 6-byte field ends in four
      // blanks. An empty text gives a field of blanks, which differs from a field left out of the
      // record, whose bytes stay as they are in the image.
      std::fill(bytes.begin(), bytes.end(), ' ');
      std::copy(text.begin(), text.end(), bytes.begin());
      return bytes;
    }
    default: {
      std::vector<std::uint8_t> given = hex_bytes(value, item);
      if (given.size() > bytes.size())
        fail(item, "holds " + std::to_string(given.size()) + " bytes, more than " +
                       std::to_string(size));
      std::copy(given.begin(), given.end(), bytes.begin());
      return bytes;
    }
  }
}

// Finds a field by record type and stored name and returns its number, which is its index in
// db.fields plus one. 0 is never a field number, so it marks "not found yet". The loop runs on
// after a match, because a second field of the same name in the type would make the choice
// ambiguous and is refused.
std::int16_t field_of(const db_source& db, int record_type, const std::string& name,
                      const std::string& item) {
  std::int16_t found = 0;
  for (std::size_t f = 0; f < db.fields.size(); ++f) {
    if (db.fields[f].record_type != record_type || db.fields[f].name != name) continue;
    if (found != 0) fail(item, "field name is not unique in its record type");
    found = static_cast<std::int16_t>(f + 1);
  }
  if (found == 0) fail(item, "the record type has no such field");
  return found;
}

// Turns one JSON record into a record_item without touching the image. Values are converted to
// stored bytes here, while their position is applied in write_records. The caller has already
// settled the number and made sure that r is an object.
record_item read_record(const json& r, const std::string& item, int record_type,
                        std::int32_t number, const db_source& db) {
  check_keys(r, item, {"number", "free", "word1", "status", "next_free", "fields", "raw", "hash",
                       "check", "deleted_before"});
  record_item rec;
  rec.item = item;
  rec.number = number;
  if (r.contains("free")) {
    if (!r["free"].is_boolean()) fail(item + ".free", "must be true or false");
    rec.free = r["free"].get<bool>();
  }
  if (r.contains("word1")) rec.word1 = static_cast<std::int16_t>(integer(r["word1"], item + ".word1", -32768, 32767));
  // Signed and unsigned spellings are both accepted: -1 and 65535 give the same status word.
  if (r.contains("status")) rec.status = static_cast<std::uint16_t>(integer(r["status"], item + ".status", -32768, 65535));
  if (r.contains("next_free"))
    rec.next_free = static_cast<std::int32_t>(integer(r["next_free"], item + ".next_free", -2147483648LL, 2147483647LL));
  // The status word and the link of a free record share the bytes from word 2 on, so each of the
  // two keys is accepted only for the kind of record that has it.
  if (rec.free && r.contains("status")) fail(item, "a free record has no status word");
  if (!rec.free && r.contains("next_free")) fail(item, "only a free record has a next free record");
  if (r.contains("fields")) {
    const json& values = r["fields"];
    if (!values.is_object()) fail(item + ".fields", "must be an object of field values by name");
    for (const auto& entry : values.items()) {
      std::string where = item + ".fields." + entry.key();
      // The key is converted with bytes_from_text before the search, because the names in
      // db.fields are held as converted bytes too.
      std::int16_t f = field_of(db, record_type, bytes_from_text(entry.key(), where), where);
      rec.values.push_back({f, value_bytes(db.fields[static_cast<std::size_t>(f - 1)], entry.value(), where)});
    }
  }
  if (r.contains("raw")) {
    if (!r["raw"].is_array()) fail(item + ".raw", "must be a list of {\"at\", \"hex\"}");
    for (std::size_t i = 0; i < r["raw"].size(); ++i) {
      std::string where = item + ".raw[" + std::to_string(i) + "]";
      const json& piece = r["raw"][i];
      check_keys(piece, where, {"at", "hex"});
      if (!piece.contains("at") || !piece.contains("hex")) fail(where, "needs \"at\" and \"hex\"");
      // Only the start is bounded here. Whether the piece fits is decided by put_bytes, which
      // knows the length of the record.
      rec.raw.push_back({static_cast<std::int32_t>(integer(piece["at"], where + ".at", 0, 65535)),
                         hex_bytes(piece["hex"], where + ".hex")});
    }
  }
  if (r.contains("hash")) {
    if (!r["hash"].is_boolean()) fail(item + ".hash", "must be true or false");
    rec.hashed = r["hash"].get<bool>();
  }
  if (r.contains("check")) rec.check = static_cast<std::uint8_t>(integer(r["check"], item + ".check", 0, 255));
  if (r.contains("deleted_before"))
    rec.deleted_before = static_cast<int>(integer(r["deleted_before"], item + ".deleted_before", 0, 1000000));
  return rec;
}

// Reads the slots that the source sets by hand. Two entries for one slot are not noticed here but
// in hash_table::set.
std::vector<hash_entry> read_hash_entries(const json& source, const db_source& db) {
  std::vector<hash_entry> entries;
  auto it = source.find("hash_entries");
  if (it == source.end()) return entries;
  if (!it->is_array()) fail("hash_entries", "must be a list");
  for (std::size_t i = 0; i < it->size(); ++i) {
    std::string item = "hash_entries[" + std::to_string(i) + "]";
    const json& e = (*it)[i];
    check_keys(e, item, {"slot", "record_type", "check", "record"});
    if (!e.contains("slot") || !e.contains("record")) fail(item, "needs \"slot\" and \"record\"");
    hash_entry h;
    // hash_slots is at least 1 after parse_source, so the range holds at least slot 0.
    h.slot = static_cast<std::int32_t>(integer(e["slot"], item + ".slot", 0, db.hash_slots - 1));
    h.record_type = static_cast<std::uint8_t>(e.contains("record_type") ? integer(e["record_type"], item + ".record_type", 0, 255) : 0);
    h.check = static_cast<std::uint8_t>(e.contains("check") ? integer(e["check"], item + ".check", 0, 255) : 0);
    h.record = static_cast<std::int32_t>(integer(e["record"], item + ".record", -2147483648LL, 2147483647LL));
    entries.push_back(h);
  }
  return entries;
}

// What the descriptor of a type says, read back from the image.
struct placed_type {
  record_descriptor d;
  long length_words;
};

// Finds the byte in the image where a record starts. Numbers count from 1 and fill the extents in
// turn: with 16 records per extent, record 20 has index 19 and so is slot 3 of extent 1. Its word
// position is the start block of that extent plus 3 record lengths. The number must be 1 or more.
long record_byte(const std::vector<std::uint8_t>& image, const placed_type& t, std::int32_t base0,
                 const record_item& rec) {
  std::int64_t index = static_cast<std::int64_t>(rec.number) - 1;
  std::int64_t k = index / t.d.per_extent, s = index % t.d.per_extent;
  // The test of k comes first, since it guards the array access after it. A start block of 0 means
  // that the extent was never allocated.
  if (k >= EXTENT_COUNT || t.d.extent_start[k] == 0)
    fail(rec.item, "record " + std::to_string(rec.number) + " falls in extent " +
                       std::to_string(k) + ", which is not allocated");
  if (t.d.extent_volume[k] != 0)
    fail(rec.item, "record " + std::to_string(rec.number) + " lies on volume " +
                       std::to_string(t.d.extent_volume[k]) + ", which is not this file");
  std::int64_t word = static_cast<std::int64_t>(BLOCK_WORDS) * (base0 + t.d.extent_start[k]) +
                      s * t.length_words;
  std::int64_t byte = 2 * word;
  // The whole record has to fit, not just its first byte, because write_records writes through a
  // bare pointer from here on.
  if (byte < 0 || byte + 2 * t.length_words > static_cast<std::int64_t>(image.size()))
    fail(rec.item, "record " + std::to_string(rec.number) + " lies outside the file");
  return static_cast<long>(byte);
}

// Each field value and raw piece goes through this check, so a piece with a wrong position cannot
// spill into the neighbouring record. A piece may end exactly at the record's end.
void put_bytes(std::uint8_t* record, long record_bytes, long at, const std::vector<std::uint8_t>& bytes,
               const std::string& item) {
  if (at < 0 || at + static_cast<long>(bytes.size()) > record_bytes)
    fail(item, "reaches past the end of its record (" + std::to_string(record_bytes) + " bytes)");
  std::copy(bytes.begin(), bytes.end(), record + at);
}

// The free records in the order given; each one's link is the next.
std::vector<const record_item*> free_chain(const type_records& t) {
  // The pointers lead into t.records, so that vector must not change while the chain is in use.
  // prepare_records takes the head from this order and write_records the links, which keeps the
  // two in step.
  std::vector<const record_item*> chain;
  for (const auto& rec : t.records)
    if (rec.free) chain.push_back(&rec);
  return chain;
}

// Writes slots into the image and remembers in used_ which ones it has filled. It starts with
// every slot free and does not look at the image, so it relies on the empty table that build_image
// lays out, and on every slot being written through the same object.
class hash_table {
 public:
  hash_table(std::vector<std::uint8_t>& image, std::int32_t htlstrt, std::int32_t slots)
      : image_(image), start_(2L * htlstrt), used_(static_cast<std::size_t>(slots), false) {}

  // The slot must lie within the table; only a second use is checked. Hand-set slots are bounded
  // in read_hash_entries, the others come from free_from.
  void set(std::int32_t slot, const hash_slot& s, const std::string& item) {
    if (used_[static_cast<std::size_t>(slot)]) fail(item, "slot " + std::to_string(slot) + " is already taken");
    used_[static_cast<std::size_t>(slot)] = true;
    write_slot(image_.data() + start_ + SLOT_SIZE * slot, s);
  }

  // The first free slot from `home` on, wrapping at the end of the table.
  std::int32_t free_from(std::int32_t home, const std::string& item) const {
    auto slots = static_cast<std::int32_t>(used_.size());
    for (std::int32_t step = 0; step < slots; ++step) {
      // With 64 slots, home 62 and slots 62 and 63 taken, step 2 gives 64 % 64 = 0. After one full
      // round every slot has been tried.
      std::int32_t slot = (home + step) % slots;
      if (!used_[static_cast<std::size_t>(slot)]) return slot;
    }
    fail(item, "the hash table is full");
  }

 private:
  std::vector<std::uint8_t>& image_;
  long start_;
  std::vector<bool> used_;
};

}  // namespace

// Goes over the record types a second time, after parse_source has checked their numbers, and
// files the records under the type's number rather than its place in the list.
records_source parse_records(const json& source, const db_source& db) {
  records_source out;
  out.types.resize(db.record_types.size());
  auto types = source.find("record_types");
  if (types != source.end()) {
    int number = 0;
    for (std::size_t i = 0; i < types->size(); ++i) {
      const json& t = (*types)[i];
      // The same numbering as in parse_source: a type without a number follows the one before it.
      number = t.contains("number") ? t["number"].get<int>() : number + 1;
      type_records& tr = out.types[static_cast<std::size_t>(number - 1)];
      // These flags keep "given in the source" apart from "left at its default", which can no
      // longer be told from the values in db.
      tr.explicit_extents = t.contains("extents");
      tr.explicit_next_record = t.contains("next_record");
      tr.explicit_free_head = t.contains("free_head");
      auto list = t.find("records");
      if (list == t.end()) continue;
      std::string item = "record_types[" + std::to_string(i) + "].records";
      if (!list->is_array()) fail(item, "must be a list");
      std::set<std::int32_t> seen;
      std::int32_t next = 1;
      for (std::size_t j = 0; j < list->size(); ++j) {
        std::string where = item + "[" + std::to_string(j) + "]";
        const json& r = (*list)[j];
        if (!r.is_object()) fail(where, "must be an object");
        auto n = r.contains("number")
                     ? static_cast<std::int32_t>(integer(r["number"], where + ".number", 1, 2147483646LL))
                     : next;
        // Numbers may come in any order and with gaps. After record 5 an item without a number is
        // 6, and it fails if 6 was given before.
        if (!seen.insert(n).second) fail(where, "record " + std::to_string(n) + " is given twice");
        tr.records.push_back(read_record(r, where, number, n, db));
        next = n + 1;
      }
    }
  }
  out.hash_entries = read_hash_entries(source, db);
  return out;
}

// Has to run before the image is built from db: write_records reads the extents back from the
// descriptors in the image, so a later change to db would not reach it. Types without records keep
// what the source gave them.
void prepare_records(db_source& db, const records_source& records) {
  for (std::size_t t = 0; t < records.types.size() && t < db.record_types.size(); ++t) {
    const type_records& tr = records.types[t];
    if (tr.records.empty()) continue;
    record_type_source& r = db.record_types[t];
    std::int64_t highest = 0;
    for (const auto& rec : tr.records) highest = std::max<std::int64_t>(highest, rec.number);
    // Rounds up: record 33 with 16 per extent needs (33 + 15) / 16 = 3 extents. The highest number
    // decides, not the count of records.
    std::int64_t extents = (highest + r.per_extent - 1) / r.per_extent;
    std::string item = "record_types[" + std::to_string(t) + "]";
    if (!tr.explicit_extents) {
      if (extents > EXTENT_COUNT)
        fail(item, "record " + std::to_string(highest) + " needs " + std::to_string(extents) +
                       " extents of " + std::to_string(r.per_extent) + " records; a type has 10");
      // The larger count wins, so records can add extents but not take away ones already set.
      r.auto_extents = std::max<int>(r.auto_extents, static_cast<int>(extents));
    }
    if (!tr.explicit_next_record) r.next_record = static_cast<std::int32_t>(highest + 1);
    std::vector<const record_item*> chain = free_chain(tr);
    if (!tr.explicit_free_head && !chain.empty()) r.free_head = chain.front()->number;
  }
}

void write_records(std::vector<std::uint8_t>& image, const db_source& db,
                   const records_source& records) {
  db_header h{};
  read_header(image.data(), h);
  // One table serves all record types, so a slot taken by one type is passed over by the next.
  hash_table table(image, h.HTLSTRT, h.HTLTH);
  // Hand-set slots go in first. Entered later, they could find their slot already taken by a
  // probed record; this way the probing goes round them.
  for (std::size_t i = 0; i < records.hash_entries.size(); ++i) {
    const hash_entry& e = records.hash_entries[i];
    table.set(e.slot, {e.record_type, e.check, e.record}, "hash_entries[" + std::to_string(i) + "]");
  }

  int order = byte_order_probe();
  for (std::size_t t = 0; t < records.types.size(); ++t) {
    const type_records& tr = records.types[t];
    if (tr.records.empty()) continue;
    auto record_type = static_cast<std::int16_t>(t + 1);
    const record_type_source& src = db.record_types[t];
    placed_type placed{};
    read_descriptor_bytes(image.data() + descriptor_position(record_type), placed.d);
    placed.length_words = src.record_length;
    long record_bytes = 2L * src.record_length;

    std::vector<const record_item*> chain = free_chain(tr);
    std::map<const record_item*, std::int32_t> chain_link;
    for (std::size_t i = 0; i < chain.size(); ++i)
      chain_link[chain[i]] = i + 1 < chain.size() ? chain[i + 1]->number : 0;
    for (const auto& rec : tr.records) {
      std::uint8_t* at = image.data() + record_byte(image, placed, h.volumes[0].base_block, rec);
      if (rec.free) {
        put_int16(at, rec.word1.value_or(0));
        put_int32(at + 2, rec.next_free.value_or(chain_link[&rec]));
      } else {
        put_int16(at, rec.word1.value_or(record_type));
        put_int16(at + 2, static_cast<std::int16_t>(rec.status));
      }
      for (const auto& v : rec.values) {
        const field_source& f = db.fields[static_cast<std::size_t>(v.field - 1)];
        // Offsets count words from 1, so a field at word 3 starts at byte 4.
        put_bytes(at, record_bytes, 2L * (f.offset - 1), v.bytes, rec.item + ".fields." + f.name);
      }
      for (const auto& piece : rec.raw) put_bytes(at, record_bytes, piece.at, piece.bytes, rec.item + ".raw");

      if (src.key_field == 0 || rec.free || !rec.hashed) continue;
      const field_source& key = db.fields[static_cast<std::size_t>(src.key_field - 1)];
      int n = field_storage_size(key.type_code, key.length);
      // The key is read back from the image after the fields and raw pieces are in, so the hash
      // and check byte match the bytes really stored. A record whose key was not given is hashed
      // on the zeros of its extent.
      const std::uint8_t* key_bytes = at + 2 * (REC_KEY - 1);
      std::int32_t slot = key_hash_slot(key_hash_value(record_type, key_bytes, n, order), h.HTLTH);
      // Each deleted slot takes the next free place on the path and pushes the record on. With
      // home 10 in an empty table and deleted_before 2, slots 10 and 11 are marked deleted and the
      // record lands in 12.
      for (int d = 0; d < rec.deleted_before; ++d) {
        slot = table.free_from(slot, rec.item);
        table.set(slot, {static_cast<std::uint8_t>(record_type), 0, SLOT_DELETED}, rec.item);
      }
      slot = table.free_from(slot, rec.item);
      table.set(slot,
                {static_cast<std::uint8_t>(record_type), rec.check.value_or(key_check_byte(key_bytes, n)),
                 rec.number},
                rec.item);
    }
  }
}

}  // namespace kesta::dbtool
