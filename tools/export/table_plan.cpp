/*
 * Plans the export in three passes over the tables: table names first, then columns, then key and
 * index names. Each pass needs the names settled by the one before. Every column is pushed
 * together with its source, so the two lists match by index. Names are made unique within one set
 * for tables and indexes and one set per table for columns.
 */
#include "export/table_plan.h"

#include <set>

namespace kesta::dbtool {

namespace {

constexpr int LINK_VALUES = 3;   // int32 values a record holds per link

// SQL engines differ on case: names that differ only in ASCII case are
// taken for one.
std::string folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// At most `limit` bytes, never in the middle of a UTF-8 character.
std::string cut(const std::string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  // name[end] is the first byte dropped; while it continues a character, the cut moves back. With
  // a limit of 63 and a two-byte character at bytes 62 and 63, the cut falls at 62.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80) --end;
  return name.substr(0, end);
}

// `wanted`, or it with "_2", "_3", ... when a name before took it.
std::string unique_name(std::set<std::string>& taken, const std::string& wanted) {
  std::string name = cut(wanted, SQL_NAME_BYTES);
  for (int n = 2; !taken.insert(folded(name)).second; ++n) {
    std::string suffix = "_" + std::to_string(n);
    // Cut again from `wanted`, so suffixes do not pile up and the result still fits: "_2" leaves
    // 61 bytes for the name.
    name = cut(wanted, SQL_NAME_BYTES - suffix.size()) + suffix;
  }
  return name;
}

std::string utf8_of(const host_code_page& page, const std::string& bytes) {
  std::string out;
  append_utf8(out, page, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return out;
}

}  // namespace

std::vector<export_table> plan_tables(const db_layout& l, const std::vector<int>& types,
                                      const std::vector<bool>& hidden, const host_code_page& page) {
  std::vector<export_table> tables;
  std::set<std::string> relations;
  // Indexed by record type number. The entry of a type that is not exported stays empty, and its
  // links then get no foreign key.
  std::vector<std::string> table_of(static_cast<std::size_t>(l.h.NREC) + 1);
  for (int r : types) {
    export_table t;
    t.shape.number = r;
    t.shape.name = utf8_of(page, l.record_names[static_cast<std::size_t>(r)]);
    t.shape.text = utf8_of(page, l.record_texts[static_cast<std::size_t>(r)]);
    std::string wanted = t.shape.name.empty() ? "record type " + std::to_string(r) : t.shape.name;
    if (folded(wanted).rfind("sqlite_", 0) == 0) wanted = "t_" + wanted;   // the prefix is SQLite's own
    t.shape.table = unique_name(relations, wanted);
    table_of[static_cast<std::size_t>(r)] = t.shape.table;
    tables.push_back(std::move(t));
  }
  // Separate from the loop above because a link may name a table that comes later in `types`.
  for (export_table& t : tables) {
    const int r = t.shape.number;
    std::set<std::string> columns;
    t.shape.columns.push_back({unique_name(columns, "record_number"), RECORD_NUMBER_COLUMN, "", ""});
    t.sources.push_back({});
    for (int f = 1; f <= l.h.NFLD; ++f) {
      const field_entry& e = l.fields[static_cast<std::size_t>(f)];
      // A hidden key field is skipped here too, so key_column stays -1 and the table gets no key
      // index.
      if (e.record_type != r || hidden[static_cast<std::size_t>(f)]) continue;
      std::string name = utf8_of(page, l.field_names[static_cast<std::size_t>(f)]);
      // Read before the push, so the size is the index the key column is about to get.
      if (f == l.key_field[static_cast<std::size_t>(r)]) t.shape.key_column = static_cast<int>(t.shape.columns.size());
      t.shape.columns.push_back({unique_name(columns, name.empty() ? "field " + std::to_string(f) : name),
                                 e.type_code, "", ""});
      t.sources.push_back({f, 0, 0});
    }
    for (int i = 0; i <= l.h.NLINK; ++i) {
      const link_entry& e = l.links[static_cast<std::size_t>(i)];
      // Both sides are tried, so a link from a type to itself gives six columns, link4_a1 to
      // link4_a3 and link4_b1 to link4_b3 for link 4.
      for (int side = 0; side < 2; ++side) {
        int mine = side == 0 ? e.type_a : e.type_b, other = side == 0 ? e.type_b : e.type_a;
        if (mine != r) continue;
        // A type number outside the layout still gets its columns and a note, but no reference and
        // a linked_type of 0.
        bool known = other >= 1 && other <= l.h.NREC;
        std::string other_name = known ? utf8_of(page, l.record_names[static_cast<std::size_t>(other)])
                                       : "record type " + std::to_string(other);
        std::string references = known ? table_of[static_cast<std::size_t>(other)] : "";
        for (int j = 0; j < LINK_VALUES; ++j) {
          std::string name = "link" + std::to_string(i) + (side == 0 ? "_a" : "_b") + std::to_string(j + 1);
          t.shape.columns.push_back(
              {unique_name(columns, name), 0, "link " + std::to_string(i) + " with " + other_name, references});
          // An int32 fills two words, so a link at word offset 10 has its values at 10, 12 and 14.
          t.sources.push_back({0, (side == 0 ? e.offset_a : e.offset_b) + 2 * j, known ? other : 0});
        }
      }
    }
  }
  // Indexes share the names of tables in both engines: named once all the
  // tables are.
  for (export_table& t : tables) {
    t.shape.primary_key = unique_name(relations, t.shape.table + "_pkey");
    // With tables "part" and "part_key" in the export, the key index of "part" becomes
    // "part_key_2".
    if (t.shape.key_column >= 0) t.shape.key_index = unique_name(relations, t.shape.table + "_key");
  }
  return tables;
}

std::vector<int> linked_types(const std::vector<export_table>& tables) {
  // The set drops repeats, as the three values of a link share one type, and gives the result in
  // ascending order.
  std::set<int> types;
  for (const export_table& t : tables)
    for (const column_source& s : t.sources)
      if (s.linked_type > 0) types.insert(s.linked_type);
  return {types.begin(), types.end()};
}

}  // namespace kesta::dbtool
