// Reading and checking the JSON source of a database file.
#include "build/db_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "build/source_checks.h"
#include "build/word_placement.h"

namespace kesta::dbtool {

namespace {

using nlohmann::json;

// The bounds are long because integer() compares a value before it is narrowed. The casts to 16 or
// 32 bits come after that check and so lose nothing.
constexpr long INT16_LOW = -32768, INT16_HIGH = 32767;
constexpr long INT32_LOW = -2147483648L, INT32_HIGH = 2147483647L;
constexpr int UPASSWD_FIELD_WIDTH = 5, UPASSWD_PASSWORD_WIDTH = 23;

// Takes whole JSON numbers only: 5.0, true and "5" are refused. The bounds are inclusive, and the
// message quotes the value as the source wrote it.
long integer(const json& value, const std::string& item, long low, long high) {
  if (!value.is_number_integer()) fail(item, "must be an integer");
  // Large unsigned values are caught before get<long>, which could wrap them into range: with a
  // 64-bit long, 18446744073709551615 would turn into -1. Because of this test nothing above
  // INT32_HIGH passes, even if a caller gives a higher `high`.
  bool huge = value.is_number_unsigned() && value.get<std::uint64_t>() > INT32_HIGH;
  long number = huge ? 0 : value.get<long>();
  if (huge || number < low || number > high)
    fail(item, value.dump() + " is outside " + std::to_string(low) + " to " + std::to_string(high));
  return number;
}

// The fallback is returned without a range check. Callers use this to tell "left out" from
// "given": with low 1 and fallback 0, a missing key yields 0, while a 0 written in the source is
// refused.
long integer_or(const json& object, const char* key, const std::string& item, long low,
                long high, long fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  return integer(*it, item + "." + key, low, high);
}

// The cast keeps the value because the upper bound is INT16_HIGH and low is never under INT16_LOW.
// The fallback skips the check, so it has to fit 16 bits by itself.
std::int16_t int16_or(const json& object, const char* key, const std::string& item,
                      long fallback = 0, long low = INT16_LOW) {
  return static_cast<std::int16_t>(integer_or(object, key, item, low, INT16_HIGH, fallback));
}

std::int32_t int32_or(const json& object, const char* key, const std::string& item,
                      long fallback = 0, long low = INT32_LOW) {
  return static_cast<std::int32_t>(integer_or(object, key, item, low, INT32_HIGH, fallback));
}

// The limit applies to the bytes stored in the file, not to the UTF-8 of the source: "é" takes two
// bytes in UTF-8 but counts as one here. `required` asks only that the key be present, so an empty
// text still passes.
std::string text_or(const json& object, const char* key, const std::string& item,
                    std::size_t max_bytes, bool required = false) {
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) fail(item, "\"" + std::string(key) + "\" is missing");
    return {};
  }
  if (!it->is_string()) fail(item + "." + key, "must be a text");
  std::string bytes = bytes_from_text(it->get<std::string>(), item + "." + key);
  if (bytes.size() > max_bytes)
    fail(item + "." + key, "\"" + it->get<std::string>() + "\" is longer than " +
                               std::to_string(max_bytes) + " bytes");
  return bytes;
}

// Reads exactly `size` bytes. A missing key gives that many zeros, but a shorter text is an error
// and is not padded. The length test comes first, so the loop can index both digits of every pair.
std::vector<std::uint8_t> hex_bytes(const json& object, const char* key, const std::string& item,
                                    std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0);
  auto it = object.find(key);
  if (it == object.end()) return bytes;
  std::string where = item + "." + key;
  if (!it->is_string()) fail(where, "must be a text of hex digits");
  std::string hex = it->get<std::string>();
  if (hex.size() != 2 * size) fail(where, "must hold " + std::to_string(2 * size) + " hex digits");
  for (std::size_t i = 0; i < size; ++i) {
    unsigned byte = 0;
    // sscanf alone is too lenient: "%2x" skips blanks, takes a sign and stops early, so " 7", "+7"
    // and "7g" would all read as 7. The two isxdigit tests require both characters to be digits.
    if (std::sscanf(hex.substr(2 * i, 2).c_str(), "%2x", &byte) != 1 ||
        !std::isxdigit(static_cast<unsigned char>(hex[2 * i])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[2 * i + 1])))
      fail(where, "\"" + hex + "\" is not hex");
    bytes[i] = static_cast<std::uint8_t>(byte);
  }
  return bytes;
}

// A missing key and an empty list both give an empty vector. The bounds have to fit T, since each
// element is cast after its check; a fault names the element, as in "header.values[3]".
template <typename T>
std::vector<T> int_list(const json& object, const char* key, const std::string& item, long low,
                        long high) {
  std::vector<T> list;
  auto it = object.find(key);
  if (it == object.end()) return list;
  std::string where = item + "." + key;
  if (!it->is_array()) fail(where, "must be a list of integers");
  for (std::size_t i = 0; i < it->size(); ++i)
    list.push_back(static_cast<T>(integer((*it)[i], where + "[" + std::to_string(i) + "]", low, high)));
  return list;
}

const json& list_of(const json& source, const char* key) {
  // The function returns a reference, so the empty list for a missing key must outlive the call; a
  // local one would dangle.
  static const json empty = json::array();
  auto it = source.find(key);
  if (it == source.end()) return empty;
  if (!it->is_array()) fail(key, "must be a list");
  return *it;
}

// Numbers of the items of a list: "number" where given, else one more than
// the item before. Every number from 1 to the highest must be used once.
std::vector<int> item_numbers(const json& list, const std::string& name, long highest) {
  // Numbers may come in any order. Three items numbered 2, left open and 1 give {2, 3, 1}: the
  // open one follows the 2. `used` keeps the list position that took each number, for the message
  // about a duplicate.
  std::vector<int> numbers;
  std::map<long, std::size_t> used;
  long next = 1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string item = name + "[" + std::to_string(i) + "]";
    if (!list[i].is_object()) fail(item, "must be an object");
    long number = integer_or(list[i], "number", item, 1, highest, next);
    // integer_or has checked a given number, but not the fallback. An open item after one numbered
    // `highest` would get highest + 1, and is stopped here.
    if (number > highest)
      fail(item, "number " + std::to_string(number) + " is past " + std::to_string(highest));
    if (used.count(number))
      fail(item, "number " + std::to_string(number) + " is already used by " + name + "[" +
                     std::to_string(used[number]) + "]");
    used[number] = i;
    numbers.push_back(static_cast<int>(number));
    next = number + 1;
  }
  // There are as many distinct numbers as items, so finding 1 to list.size() among them proves
  // there is no other number. Callers rely on this when they use number - 1 as an index into a
  // vector of list.size() elements.
  for (long n = 1; n <= static_cast<long>(list.size()); ++n)
    if (!used.count(n)) fail(name, "number " + std::to_string(n) + " is not given to any item");
  return numbers;
}

// Turns the JSON source into a db_source in one pass over its sections, then settles what needs
// several sections at once. Record types are read before the fields and links that refer to them,
// and key fields are resolved only when the fields are known. While reading, it remembers which
// source item each type, field and link came from, so that faults found late can still name it. An
// object serves for one read(), which moves the result out.
class source_reader {
 public:
  explicit source_reader(const json& source) : source_(source) {}

  db_source read() {
    // "hash_entries" is allowed here, like "records" in a record type, but not read by this class:
    // parse_records takes both from the same JSON later.
    check_keys(source_, "source",
                 {"header", "volumes", "record_types", "fields", "links", "upasswd", "field_idx",
                  "hash_entries"});
    read_header();
    read_volumes();
    read_record_types();
    read_fields();
    read_links();
    // These two checks wait until here because the header is read first, before the number of
    // links and record types is known.
    if (db_.no_link_table && !db_.links.empty())
      fail("header.nlink", "-1 leaves no link entry for the " + std::to_string(db_.links.size()) +
                               " links");
    if (!db_.third_table.empty() && db_.third_table.size() != db_.record_types.size() + 2)
      fail("header.third_table", "must hold NREC + 2 = " +
                                     std::to_string(db_.record_types.size() + 2) + " values");
    // Keys come before placement, because the placement can report a key field that does not start
    // at word 3 and so needs to know which fields are keys.
    resolve_keys();
    place_words();
    read_upasswd();
    read_field_idx();
    // db_ is a member, so without the move the whole source would be copied on return.
    return std::move(db_);
  }

 private:
  void read_header() {
    auto it = source_.find("header");
    if (it == source_.end()) return;
    const json& h = *it;
    check_keys(h, "header",
               {"word0", "values", "hash_slots", "htlstrt", "sdarea", "third_table", "nlink", "link0", "file_length"});
    db_.word0 = int16_or(h, "word0", "header");
    auto values = int_list<std::int32_t>(h, "values", "header", INT32_LOW, INT32_HIGH);
    // The copy below goes into a fixed array, so the count has to be checked first. With fewer
    // than 8 values the rest stay 0.
    if (values.size() > HEADER_VALUE_COUNT) fail("header.values", "holds at most 8 values");
    std::copy(values.begin(), values.end(), db_.header_values);
    db_.hash_slots = int32_or(h, "hash_slots", "header", 64, 1);
    // These three are set only when the key is present. Storing a fallback instead would make the
    // optional look given and replace the default that the layout works out.
    if (h.contains("htlstrt")) db_.htlstrt = int32_or(h, "htlstrt", "header", 0, 1);
    if (h.contains("sdarea")) db_.sdarea = int32_or(h, "sdarea", "header", 0, 1);
    if (h.contains("file_length")) db_.file_length = integer_or(h, "file_length", "header", 1, INT32_HIGH, 1);
    db_.third_table = int_list<std::int16_t>(h, "third_table", "header", INT16_LOW, INT16_HIGH);
    // NLINK follows from the links; only -1, no table at all, is said here.
    if (h.contains("nlink")) {
      if (integer_or(h, "nlink", "header", INT16_LOW, INT16_HIGH, 0) != NLINK_NO_TABLE)
        fail("header.nlink", "only -1 (no link table) is given here; the links set NLINK");
      db_.no_link_table = true;
    }
    // Must follow the nlink test above, since read_link0 refuses an entry 0 once no_link_table is
    // set.
    read_link0(h);
  }

  // Entry 0 of the link table: numbers as they stand, no record-type names
  // and no placement, since no link of ours is entry 0.
  void read_link0(const json& h) {
    auto it = h.find("link0");
    if (it == h.end()) return;
    const std::string item = "header.link0";
    check_keys(*it, item, {"type_a", "word2", "word4", "type_b", "offset_a", "offset_b"});
    link_entry& e = db_.link0;
    e.type_a = int16_or(*it, "type_a", item);
    e.word2 = int16_or(*it, "word2", item);
    e.word4 = int16_or(*it, "word4", item);
    e.type_b = int16_or(*it, "type_b", item);
    e.offset_a = int16_or(*it, "offset_a", item);
    e.offset_b = int16_or(*it, "offset_b", item);
    if (db_.no_link_table) fail(item, "header.nlink -1 leaves no link table for entry 0");
  }

  // Volumes are numbered from 0 and may leave gaps; entries not named keep their zeros.
  void read_volumes() {
    const json& list = list_of(source_, "volumes");
    std::set<long> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string item = "volumes[" + std::to_string(i) + "]";
      check_keys(list[i], item, {"number", "base_block", "lead_hex", "tail_hex"});
      long v = integer_or(list[i], "number", item, 0, VOLUME_COUNT - 1, static_cast<long>(i));
      // An open number is the item's position in the list, not one more than the item before. If
      // volumes[0] has number 1 and volumes[1] has none, both are volume 1 and the second is
      // refused.
      if (!seen.insert(v).second) fail(item, "volume " + std::to_string(v) + " is given twice");
      volume_entry& entry = db_.volumes[v];
      entry.base_block = int32_or(list[i], "base_block", item);
      auto lead = hex_bytes(list[i], "lead_hex", item, VOL_LEAD_SIZE);
      auto tail = hex_bytes(list[i], "tail_hex", item, VOL_TAIL_SIZE);
      std::copy(lead.begin(), lead.end(), entry.lead);
      std::copy(tail.begin(), tail.end(), entry.tail);
    }
  }

  void read_record_types() {
    const json& list = list_of(source_, "record_types");
    if (list.size() > NREC_MAX) fail("record_types", "more than 255 record types");
    std::vector<int> numbers = item_numbers(list, "record_types", NREC_MAX);
    db_.record_types.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string item = "record_types[" + std::to_string(i) + "]";
      const json& r = list[i];
      check_keys(r, item, {"number", "name", "text", "key_field", "record_length", "per_extent",
                             "extents", "next_record", "free_head", "word4", "records"});
      // Stored by number, not by place in the list: record_types[0] with number 3 goes to index 2.
      record_type_source& t = db_.record_types[static_cast<std::size_t>(numbers[i] - 1)];
      t.name = text_or(r, "name", item, INT16_HIGH, true);
      if (t.name.find('\0') != std::string::npos) fail(item + ".name", "holds a NUL");
      t.text = text_or(r, "text", item, RECORD_TEXT_WIDTH);
      // 0 stands for "computed from the fields and links" and comes only from leaving the key out;
      // a written length starts at 1.
      t.record_length = int16_or(r, "record_length", item, 0, 1);
      t.per_extent = int32_or(r, "per_extent", item, 16, 1);
      t.next_record = int32_or(r, "next_record", item, 1);
      t.free_head = int32_or(r, "free_head", item);
      t.word4 = int32_or(r, "word4", item);
      read_extents(r, item, t);
      item_of_type_[numbers[i]] = item;
      // The key may be a field name, and no field has been read yet, so the raw value is kept for
      // resolve_keys. A null marks a type without key_field; the test with contains is needed
      // because operator[] on a const object must not be given a missing key.
      key_sources_[numbers[i]] = r.contains("key_field") ? r["key_field"] : json();
    }
  }

  // "extents" has three forms. Left out, the default of one automatically placed extent stands; a
  // count sets how many to place; a list gives them one by one.
  void read_extents(const json& r, const std::string& item, record_type_source& t) {
    auto it = r.find("extents");
    if (it == r.end()) return;
    std::string where = item + ".extents";
    if (it->is_number_integer()) {
      t.auto_extents = static_cast<int>(integer(*it, where, 0, EXTENT_COUNT));
      return;
    }
    if (!it->is_array()) fail(where, "must be a count or a list of extents");
    if (it->size() > EXTENT_COUNT) fail(where, "holds at most 10 extents");
    // A list turns automatic placement off, so an empty list means no extents at all, unlike a
    // missing key, which means one.
    t.auto_extents = 0;
    for (std::size_t k = 0; k < it->size(); ++k) {
      std::string e_item = where + "[" + std::to_string(k) + "]";
      check_keys((*it)[k], e_item, {"start_block", "volume"});
      extent_source e;
      e.start_block = int32_or((*it)[k], "start_block", e_item, 0, 0);
      e.volume = static_cast<std::int8_t>(integer_or((*it)[k], "volume", e_item, -128, 127, 0));
      t.extents.push_back(e);
    }
  }

  // A record type named in the source: its number, or a name that only one
  // record type carries.
  std::int16_t record_type_ref(const json& value, const std::string& item) {
    if (value.is_string()) {
      std::string name = bytes_from_text(value.get<std::string>(), item);
      // 0 can mean "not found yet" because record types count from 1. The loop does not stop at
      // the first match, so that a second type with the same name is noticed.
      int found = 0;
      for (std::size_t r = 0; r < db_.record_types.size(); ++r) {
        if (db_.record_types[r].name != name) continue;
        if (found != 0) fail(item, "record type name \"" + value.get<std::string>() +
                                       "\" is not unique; give its number");
        found = static_cast<int>(r + 1);
      }
      if (found == 0) fail(item, "no record type is named \"" + value.get<std::string>() + "\"");
      return static_cast<std::int16_t>(found);
    }
    // With no record types the range is 1 to 0, so every number is refused.
    return static_cast<std::int16_t>(
        integer(value, item, 1, static_cast<long>(db_.record_types.size())));
  }

  void read_fields() {
    const json& list = list_of(source_, "fields");
    // Field numbers are limited to 32767 because key_field holds one in 16 bits.
    std::vector<int> numbers = item_numbers(list, "fields", INT16_HIGH);
    db_.fields.resize(list.size());
    field_items_.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string item = "fields[" + std::to_string(i) + "]";
      const json& f = list[i];
      check_keys(f, item, {"number", "name", "string", "record_type", "type", "length",
                             "offset", "word8", "word10"});
      field_source& field = db_.fields[static_cast<std::size_t>(numbers[i] - 1)];
      // Kept under the field's number, since placement faults come back with an index into
      // db_.fields. If fields[0] has number 3, its item name is at index 2.
      field_items_[static_cast<std::size_t>(numbers[i] - 1)] = item;
      field.name = text_or(f, "name", item, FIELD_NAME_WIDTH, true);
      field.string = text_or(f, "string", item, INT16_HIGH);
      if (field.string.find('\0') != std::string::npos) fail(item + ".string", "holds a NUL");
      if (!f.contains("record_type")) fail(item, "\"record_type\" is missing");
      field.record_type = record_type_ref(f["record_type"], item + ".record_type");
      if (!f.contains("type")) fail(item, "\"type\" is missing");
      field.type_code = static_cast<std::int16_t>(integer(f["type"], item + ".type", INT16_LOW, INT16_HIGH));
      // A negative size means that the type code alone does not settle the storage, so the source
      // has to give the length. Otherwise the fixed size becomes the default, and a length written
      // in the source still replaces it.
      int fixed = field_storage_size(field.type_code, -1);
      if (fixed < 0 && !f.contains("length"))
        fail(item, "\"length\" is needed for type " + std::to_string(field.type_code));
      field.length = int16_or(f, "length", item, fixed, 0);
      // Left out, the offset stays 0 and place_words chooses it. A written offset counts words
      // from 1, so 0 is refused.
      field.offset = int16_or(f, "offset", item, 0, 1);
      field.word8 = int16_or(f, "word8", item);
      field.word10 = int16_or(f, "word10", item);
    }
  }

  void read_links() {
    const json& list = list_of(source_, "links");
    // The highest number is 32766, one less than for fields: together with entry 0 that makes at
    // most 32767 entries.
    std::vector<int> numbers = item_numbers(list, "links", INT16_HIGH - 1);
    db_.links.resize(list.size());
    link_items_.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string item = "links[" + std::to_string(i) + "]";
      const json& l = list[i];
      check_keys(l, item, {"number", "type_a", "type_b", "offset_a", "offset_b", "word2", "word4"});
      link_entry& e = db_.links[static_cast<std::size_t>(numbers[i] - 1)].entry;
      link_items_[static_cast<std::size_t>(numbers[i] - 1)] = item;
      // Both ends are tested here because the two lookups below use operator[] on a const object,
      // which needs the key to exist.
      if (!l.contains("type_a") || !l.contains("type_b")) fail(item, "needs \"type_a\" and \"type_b\"");
      e.type_a = record_type_ref(l["type_a"], item + ".type_a");
      e.type_b = record_type_ref(l["type_b"], item + ".type_b");
      e.offset_a = int16_or(l, "offset_a", item, 0, 1);
      e.offset_b = int16_or(l, "offset_b", item, 0, 1);
      e.word2 = int16_or(l, "word2", item);
      e.word4 = int16_or(l, "word4", item);
    }
  }

  void resolve_keys() {
    // The map is ordered by type number, so with several bad keys the lowest type is reported,
    // wherever it stands in the list. A null, whether written or put in by read_record_types,
    // leaves key_field at 0.
    for (auto& [type, value] : key_sources_) {
      if (value.is_null()) continue;
      std::string item = item_of_type_[type] + ".key_field";
      std::int16_t key = 0;
      if (value.is_string()) {
        std::string name = bytes_from_text(value.get<std::string>(), item);
        for (std::size_t f = 0; f < db_.fields.size(); ++f) {
          // Only fields of this record type count, so other types may use the same field name. For
          // type 2, a match at index 4 gives key 5; a second match within the type is refused.
          if (db_.fields[f].record_type != type || db_.fields[f].name != name) continue;
          if (key != 0) fail(item, "field name \"" + value.get<std::string>() + "\" is not unique");
          key = static_cast<std::int16_t>(f + 1);
        }
        if (key == 0) fail(item, "record type has no field \"" + value.get<std::string>() + "\"");
      } else {
        // 0 is allowed and means no key. The test for it below must come before the lookup, which
        // would otherwise index element -1.
        key = static_cast<std::int16_t>(integer(value, item, 0, static_cast<long>(db_.fields.size())));
        if (key != 0 && db_.fields[static_cast<std::size_t>(key - 1)].record_type != type)
          fail(item, "field " + std::to_string(key) + " belongs to another record type");
      }
      db_.record_types[static_cast<std::size_t>(type - 1)].key_field = key;
    }
  }

  // Offsets and lengths left open are placed as for every reader; a fault
  // names the item it is found in.
  void place_words() {
    // The name is qualified because this member function hides the free function of the same name.
    dbtool::place_words(db_, [&](const placement_fault& fault) {
      // The cases have no break: fail leaves by throwing a source_error. A case that returned
      // normally would run on into the next one and report the wrong fault.
      switch (fault.kind) {
        case placement_fault::key_not_at_word_3:
          fail(field_items_[fault.index], "a key field starts at word 3");
        case placement_fault::past_word_32767:
          // link_side is 0 for a field, else the letter of the link's end. It also tells which
          // list `index` refers to, and is appended to give ".offset_a" or ".offset_b".
          fail(fault.link_side == 0 ? field_items_[fault.index]
                                    : link_items_[fault.index] + ".offset_" + fault.link_side,
               "ends past word 32767 of its record");
        case placement_fault::record_too_long:
          // For faults of a whole record the index is that of the record type, from 0, while
          // item_of_type_ is keyed by type number; hence the + 1.
          fail(item_of_type_[static_cast<int>(fault.index + 1)], "record longer than 32767 words");
        case placement_fault::overlap:
          fail(placed_item(fault.index, fault.link_side, fault.first, fault.last),
               "overlaps " + placed_item(fault.other_index, fault.other_side, fault.other_first,
                                         fault.other_last));
        case placement_fault::record_too_short:
          fail(item_of_type_[static_cast<int>(fault.index + 1)],
               "record_length " + std::to_string(db_.record_types[fault.index].record_length) +
                   " is shorter than the " + std::to_string(fault.needed) +
                   " words its fields and links take");
      }
    });
  }

  // "fields[2] (CITY, words 5 to 14)", "links[0].offset_b (words 9 to 14)".
  std::string placed_item(std::size_t index, char link_side, long first, long last) const {
    std::string words = first == last ? "word " + std::to_string(first)
                                      : "words " + std::to_string(first) + " to " + std::to_string(last);
    if (link_side != 0) return link_items_[index] + ".offset_" + link_side + " (" + words + ")";
    return field_items_[index] + " (" + text_from_bytes(db_.fields[index].name) + ", " + words + ")";
  }

  void read_upasswd() {
    // list_of is not used here because it treats a missing list like an empty one. Here they
    // differ: a missing key leaves db_.upasswd unset, and [] sets it to a list without records.
    auto it = source_.find("upasswd");
    if (it == source_.end()) return;
    if (!it->is_array()) fail("upasswd", "must be a list");
    std::vector<upasswd_source> records;
    for (std::size_t i = 0; i < it->size(); ++i) {
      std::string item = "upasswd[" + std::to_string(i) + "]";
      const json& p = (*it)[i];
      check_keys(p, item, {"field", "password", "second"});
      upasswd_source record;
      if (!p.contains("field")) fail(item, "\"field\" is missing");
      if (p["field"].is_string()) {
        record.field = text_or(p, "field", item, UPASSWD_FIELD_WIDTH);
      } else {
        char column[16];
        // A number is set to the right of its five columns: 42 becomes three blanks and "42". The
        // limit of 99999 keeps it to that width. A text is taken as it stands, so its own blanks
        // decide the position.
        std::snprintf(column, sizeof column, "%5ld", integer(p["field"], item + ".field", 0, 99999));
        record.field = column;
      }
      record.password = text_or(p, "password", item, UPASSWD_PASSWORD_WIDTH);
      record.second = text_or(p, "second", item, UPASSWD_PASSWORD_WIDTH);
      records.push_back(record);
    }
    db_.upasswd = records;
  }

  void read_field_idx() {
    auto it = source_.find("field_idx");
    if (it == source_.end()) return;
    const json& x = *it;
    check_keys(x, "field_idx", {"w0", "w5", "descriptors", "btmapp", "third", "longs"});
    field_idx_source idx;
    idx.w0 = int16_or(x, "w0", "field_idx", 1);
    idx.w5 = int16_or(x, "w5", "field_idx");
    idx.descriptors = int_list<std::int16_t>(x, "descriptors", "field_idx", INT16_LOW, INT16_HIGH);
    idx.btmapp = int_list<std::int16_t>(x, "btmapp", "field_idx", INT16_LOW, INT16_HIGH);
    idx.third = int_list<std::int16_t>(x, "third", "field_idx", INT16_LOW, INT16_HIGH);
    idx.longs = int_list<std::int32_t>(x, "longs", "field_idx", INT32_LOW, INT32_HIGH);
    // Sizes are held to what a signed 16-bit word can count; w2 of the index, for one, is the
    // number of the last btmapp entry.
    if (idx.descriptors.size() > INT16_HIGH || idx.btmapp.size() > INT16_HIGH ||
        idx.third.size() > INT16_HIGH || idx.longs.size() > INT16_HIGH)
      fail("field_idx", "a list is longer than 32767 entries");
    db_.field_idx = idx;
  }

  // A reference, not a copy: the JSON has to live until read() returns.
  const json& source_;
  db_source db_;
  // Keyed by record type number, from 1, while the two vectors below are indexed by number - 1.
  std::map<int, std::string> item_of_type_;
  std::map<int, json> key_sources_;
  std::vector<std::string> field_items_;
  std::vector<std::string> link_items_;
};

}  // namespace

// The reader is a temporary used for this one call, so its reference to `source` does not outlast
// the argument, and the returned db_source holds no part of the JSON.
db_source parse_source(const json& source) { return source_reader(source).read(); }

}  // namespace kesta::dbtool
