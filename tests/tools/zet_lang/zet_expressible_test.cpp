// JSON schemas of the tree written in ZET: the example database and the
// dictionary database compile to the bytes dbtool writes for their schema.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "build/db_create.h"
#include "support/db_fixture.h"
#include "zet_lang/zet_source.h"

namespace {

using namespace kesta_test;
using namespace kesta::dbtool;
namespace fs = std::filesystem;

// Quotes and backslashes get a backslash, control bytes become \x and two hex digits, and bytes
// from 0x80 up pass through unchanged. A quote followed by a tab gives "\"\x09".
std::string zet_text(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    // Where char is signed, a byte such as 0x81 would be negative, compare below 0x20 and be
    // escaped by mistake.
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A type as a user writes it: its word, or its raw code.
std::string type_word(int code) {
  // The empty word at 0 lets the type code index the array directly: 5 gives "text". Codes outside
  // 1 to 8 never reach it; 100 gives "hidden" and 42 gives "code 42".
  const char* const words[] = {"", "integer", "long", "date", "money", "text", "decimal", "time", "real"};
  if (code >= 1 && code <= 8) return words[code];
  return code == 100 ? "hidden" : "code " + std::to_string(code);
}

// The schema of a checked JSON source as ZET, as a user writes it: what the
// JSON source `raw` leaves to the builder (offsets, lengths, numbers that
// follow on) is left to zetc too, so that both place it. What ZET cannot say
// is added to `unsaid`.
std::string zet_of(const nlohmann::json& raw, const db_source& db, std::string& unsaid) {
  // Collects a reason and carries on, so one run lists everything that stands in the way.
  auto cannot = [&](const std::string& what) { unsaid += what + "; "; };
  // Asks the raw JSON, not db, whether a value was written down, because the parsed source alone
  // doesn't tell a given value from one filled in.
  auto given = [](const nlohmann::json& item, const char* key) { return item.is_object() && item.contains(key); };
  if (db.word0 != 0 || db.htlstrt || db.sdarea || !db.third_table.empty() || db.field_idx)
    cannot("header settings beyond the hash table, or field.idx");
  for (std::int32_t v : db.header_values)
    if (v != 0) cannot("header values");
  const nlohmann::json none = nlohmann::json::object(), no_list = nlohmann::json::array();
  // Has to return a reference: the loops below keep pointers to the items, which would dangle if
  // the list were a copy.
  auto list = [&](const char* key) -> const nlohmann::json& { return raw.contains(key) ? raw[key] : no_list; };
  const nlohmann::json& header = raw.contains("header") ? raw["header"] : none;
  std::string zet = given(header, "hash_slots") ? "hash " + std::to_string(db.hash_slots) + "\n" : "";
  // Record types in number order, each with the JSON item that gave it.
  std::vector<const nlohmann::json*> raw_type(db.record_types.size() + 1, &none);
  // An item without a number takes the one after the item before it, so 1, 5 and an unnumbered
  // item become 1, 5 and 6. The number indexes the vector unchecked, which relies on db having
  // been parsed from this same raw. A slot that no item fills stays at none, for which given() is
  // false.
  long next = 1;
  for (const auto& item : list("record_types")) {
    long n = item.value("number", next);
    next = n + 1;
    raw_type[static_cast<std::size_t>(n)] = &item;
  }
  std::vector<const nlohmann::json*> raw_field(db.fields.size() + 1, &none);
  next = 1;
  for (const auto& item : list("fields")) {
    long n = item.value("number", next);
    next = n + 1;
    raw_field[static_cast<std::size_t>(n)] = &item;
  }
  // Kept across record types, because field numbers run through the whole file while the fields
  // are written type by type. With fields 1 and 3 in the first type and 2 in the second, 1 needs
  // no number, and 3 and 2 are each written with theirs.
  long last_number = 0;   // of the field written last
  for (std::size_t r = 0; r < db.record_types.size(); ++r) {
    const record_type_source& t = db.record_types[r];
    const nlohmann::json& rt = *raw_type[r + 1];
    if (!t.extents.empty() || t.next_record != 1 || t.free_head != 0 || t.word4 != 0)
      cannot("record type " + t.name + ": extents by block, or descriptor values");
    zet += "record " + zet_text(t.name) + (t.text.empty() ? "" : " " + zet_text(t.text)) + "\n";
    // key_field is a field number counted from 1, and 0 means that the type has no key.
    if (t.key_field != 0) zet += "  key " + zet_text(db.fields[static_cast<std::size_t>(t.key_field - 1)].name) + "\n";
    if (given(rt, "record_length")) zet += "  length " + std::to_string(t.record_length) + "\n";
    if (given(rt, "per_extent")) zet += "  per extent " + std::to_string(t.per_extent) + "\n";
    if (given(rt, "extents")) zet += "  extents " + std::to_string(t.auto_extents) + "\n";
    for (std::size_t f = 0; f < db.fields.size(); ++f) {
      const field_source& field = db.fields[f];
      if (field.record_type != static_cast<int>(r + 1)) continue;
      const nlohmann::json& rf = *raw_field[f + 1];
      if (field.word8 != 0 || field.word10 != 0) cannot("field " + field.name + ": words 8 and 10");
      zet += "  field " + zet_text(field.name) + " " + type_word(field.type_code);
      if (given(rf, "length")) zet += " " + std::to_string(field.length);
      if (!field.string.empty()) zet += " " + zet_text(field.string);
      if (given(rf, "offset")) zet += " at " + std::to_string(field.offset);
      long number = static_cast<long>(f + 1);
      if (number != last_number + 1) zet += " number " + std::to_string(number);
      last_number = number;
      zet += "\n";
    }
    // The whole password list is walked once for each record type, and an entry is written only
    // under the type that owns its field. Text that isn't a number becomes 0 in atoi and is
    // reported as a password for no field.
    if (db.upasswd) {
      for (const auto& p : *db.upasswd) {
        int number = std::atoi(p.field.c_str());
        if (number < 1 || static_cast<std::size_t>(number) > db.fields.size()) {
          cannot("a password for no field");
          continue;
        }
        const field_source& field = db.fields[static_cast<std::size_t>(number - 1)];
        if (field.record_type == static_cast<int>(r + 1))
          zet += "  password " + zet_text(field.name) + " " + zet_text(p.password) + " " +
                 zet_text(p.second) + "\n";
      }
    }
    zet += "end\n";
  }
  std::vector<const nlohmann::json*> raw_link(db.links.size() + 1, &none);
  next = 1;
  for (const auto& item : list("links")) {
    long n = item.value("number", next);
    next = n + 1;
    raw_link[static_cast<std::size_t>(n)] = &item;
  }
  // Links come after all the records, whose names they use, and in number order, since no number
  // is written for them. Each side gets its "at" only if the JSON gave that offset: the link of an
  // ORDER at 4 and a CUST at 12 reads link "ORDER" at 4 "CUST" at 12.
  for (std::size_t l = 0; l < db.links.size(); ++l) {
    const nlohmann::json& item = *raw_link[l + 1];
    const auto& e = db.links[l].entry;
    if (e.word2 != 0 || e.word4 != 0) cannot("link words 2 and 4");
    zet += "link " + zet_text(db.record_types[static_cast<std::size_t>(e.type_a - 1)].name) +
           (given(item, "offset_a") ? " at " + std::to_string(e.offset_a) : "") + " " +
           zet_text(db.record_types[static_cast<std::size_t>(e.type_b - 1)].name) +
           (given(item, "offset_b") ? " at " + std::to_string(e.offset_b) : "") + "\n";
  }
  return zet;
}

// The JSON source without its records: the schema alone.
std::string schema_of(const std::string& json_text) {
  // Hash entries go along with the records. Both builds start from this reduced text, so a
  // difference in their bytes comes from the schema.
  auto json = nlohmann::json::parse(json_text);
  json.erase("hash_entries");
  for (auto& type : json["record_types"]) type.erase("records");
  return json.dump();
}

// One schema takes two ways to a database: through zet_of and read_zet, with an empty
// records_source, and straight from the JSON with build_db. An ASSERT that fails here leaves only
// this function, so the caller still goes on to its next file.
void expect_expressible(const fs::path& source) {
  SCOPED_TRACE(source.string());
  std::string json = read_text(source);
  ASSERT_FALSE(json.empty());
  std::string schema = schema_of(json);
  std::string unsaid;
  auto raw = nlohmann::json::parse(schema);
  std::string zet = zet_of(raw, parse_source(raw), unsaid);
  ASSERT_EQ(unsaid, "") << "ZET cannot say it";
  zet_result compiled = read_zet(zet);
  // Each compile error is reported along with the generated ZET, and nothing is built from a
  // result that has errors.
  for (const auto& e : compiled.errors) ADD_FAILURE() << zet_error_line("converted", e) << "\n" << zet;
  if (!compiled.errors.empty()) return;
  temp_dir dir;
  replace_files(build_files(compiled.db, records_source{}, (dir / "zet.db").string()));
  build_db(dir / "json.db", schema);
  EXPECT_EQ(read_bytes(dir / "zet.db"), read_bytes(dir / "json.db")) << zet;
}

TEST(zet_expressible, the_schemas_of_the_example_and_dictionary_databases) {
  expect_expressible(fs::path(KESTA_SOURCE_DIR) / "examples/file.json");
  // The dictionary source is optional: where it doesn't exist, the test rests on the example
  // alone.
  fs::path dictionary = fs::path(KESTA_SOURCE_DIR) / "data/kesta.json";
  if (fs::exists(dictionary)) expect_expressible(dictionary);
}

}  // namespace
