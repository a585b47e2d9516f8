/*
 * Plans SQL tables from a database's layout, then turns that plan into the byte positions the
 * columns are read from. plan_tables works in three passes, since links refer to table names and
 * index names must avoid them: tables, then columns, then indexes. Each table's sources run
 * parallel to its columns, and column_values keeps that order in its reads. The hidden fields
 * passed to the plan are marked by field number, as protected_fields returns them.
 */
#include "export/column_map.h"

#include <set>

#include "build/db_source.h"
#include "format/upasswd_record.h"
#include "platform/host_names.h"
#include "read/upasswd_file.h"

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
  // name[end] is the first byte dropped; while it continues a character, the cut moves back to
  // that character's start. With a limit of 4, "abc" and a two-byte letter are cut to "abc".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80) --end;
  return name.substr(0, end);
}

// `wanted`, or it with "_2", "_3", ... when a name before took it.
std::string unique_name(std::set<std::string>& taken, const std::string& wanted) {
  std::string name = cut(wanted, SQL_NAME_BYTES);
  for (int n = 2; !taken.insert(folded(name)).second; ++n) {
    std::string suffix = "_" + std::to_string(n);
    // The suffix is taken off the limit before the cut, so a numbered name still fits
    // SQL_NAME_BYTES. After "Name", a wanted "NAME" becomes "NAME_2".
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

std::vector<bool> protected_fields(const std::string& path, int nfld) {
  upasswd_protection found = fields_protected_beside(path, nfld);
  // Only an unreadable file stops the export; any other state passes its fields on.
  if (found.read.state == upasswd_read::unreadable)
    throw source_error("cannot read " + host_native_join(host_native_folder(path), "upasswd") + ": " +
                       found.read.reason +
                       "; the fields it protects are not known, so nothing is exported (--all exports every field)");
  return found.fields;
}

// Numbers in `types` are used as indexes unchecked and must not exceed NREC; `hidden` needs an
// entry for every field number up to NFLD. Of two types with the same name, the one earlier in
// `types` keeps it unnumbered.
std::vector<table_plan> plan_tables(const db_layout& l, const std::vector<int>& types,
                                      const std::vector<bool>& hidden, const host_code_page& page) {
  std::vector<table_plan> tables;
  std::set<std::string> relations;
  // Types that are not exported keep an empty name here, so links to them reference no table.
  std::vector<std::string> table_of(static_cast<std::size_t>(l.h.NREC) + 1);
  for (int r : types) {
    table_plan t;
    t.shape.number = r;
    t.shape.name = utf8_of(page, l.record_names[static_cast<std::size_t>(r)]);
    t.shape.text = utf8_of(page, l.record_texts[static_cast<std::size_t>(r)]);
    std::string wanted = t.shape.name.empty() ? "record type " + std::to_string(r) : t.shape.name;
    if (folded(wanted).rfind("sqlite_", 0) == 0) wanted = "t_" + wanted;   // the prefix is SQLite's own
    t.shape.table = unique_name(relations, wanted);
    table_of[static_cast<std::size_t>(r)] = t.shape.table;
    tables.push_back(std::move(t));
  }
  for (table_plan& t : tables) {
    const int r = t.shape.number;
    std::set<std::string> columns;
    // Taken first, so a field with this name becomes "record_number_2".
    t.shape.columns.push_back({unique_name(columns, "record_number"), RECORD_NUMBER_COLUMN, "", ""});
    t.sources.push_back({});
    for (int f = 1; f <= l.h.NFLD; ++f) {
      const field_entry& e = l.fields[static_cast<std::size_t>(f)];
      if (e.record_type != r || hidden[static_cast<std::size_t>(f)]) continue;
      std::string name = utf8_of(page, l.field_names[static_cast<std::size_t>(f)]);
      // Must run before the push: the size is then the index of the column about to be added. A
      // hidden key field is skipped above and never sets it.
      if (f == l.key_field[static_cast<std::size_t>(r)]) t.shape.key_column = static_cast<int>(t.shape.columns.size());
      t.shape.columns.push_back({unique_name(columns, name.empty() ? "field " + std::to_string(f) : name),
                                 e.type_code, "", ""});
      t.sources.push_back({f, 0, 0});
    }
    for (int i = 0; i <= l.h.NLINK; ++i) {
      const link_entry& e = l.links[static_cast<std::size_t>(i)];
      // A link between a type and itself matches on both sides and gives its table six columns.
      for (int side = 0; side < 2; ++side) {
        int mine = side == 0 ? e.type_a : e.type_b, other = side == 0 ? e.type_b : e.type_a;
        if (mine != r) continue;
        bool known = other >= 1 && other <= l.h.NREC;
        std::string other_name = known ? utf8_of(page, l.record_names[static_cast<std::size_t>(other)])
                                       : "record type " + std::to_string(other);
        std::string references = known ? table_of[static_cast<std::size_t>(other)] : "";
        for (int j = 0; j < LINK_VALUES; ++j) {
          std::string name = "link" + std::to_string(i) + (side == 0 ? "_a" : "_b") + std::to_string(j + 1);
          t.shape.columns.push_back(
              {unique_name(columns, name), 0, "link " + std::to_string(i) + " with " + other_name, references});
          // Offsets count 16-bit words and each value is an int32, hence the step of 2: a side at
          // word 5 has its values at words 5, 7 and 9.
          t.sources.push_back({0, (side == 0 ? e.offset_a : e.offset_b) + 2 * j, known ? other : 0});
        }
      }
    }
  }
  // Indexes share the names of tables in both engines: named once all the
  // tables are.
  for (table_plan& t : tables) {
    t.shape.primary_key = unique_name(relations, t.shape.table + "_pkey");
    if (t.shape.key_column >= 0) t.shape.key_index = unique_name(relations, t.shape.table + "_key");
  }
  return tables;
}

column_values::column_values(db_file& file, const db_layout& l, const std::vector<table_plan>& tables)
    : reads_(static_cast<std::size_t>(l.h.NREC) + 1) {
  // The records of each linked type are looked up once, however many columns lead to it. This loop
  // comes first because the reads built below point into linked_.
  for (const table_plan& t : tables)
    for (const column_source& s : t.sources)
      if (s.linked_type > 0 && linked_.count(s.linked_type) == 0)
        linked_.emplace(s.linked_type, records_in_use(file, l, s.linked_type));
  for (const table_plan& t : tables) {
    const std::int64_t record_words = l.record_length[static_cast<std::size_t>(t.shape.number)];
    // Indexed by record type number, so types without a table keep an empty list.
    std::vector<column_read>& reads = reads_[static_cast<std::size_t>(t.shape.number)];
    for (const column_source& c : t.sources) {
      column_read read;
      if (c.field == 0 && c.word_offset == 0) {
        read.kind = column_read::record_number;
      } else if (c.field == 0) {
        // A value that does not fit its record is null, as is one of a link to no record type.
        if (c.word_offset >= 1 && c.word_offset + 1 <= record_words && c.linked_type != 0) {
          read.kind = column_read::link;
          // Words count from 1, bytes from 0: a link value at word 5 starts at byte 8 and needs a
          // record of at least 6 words.
          read.byte_offset = 2 * (c.word_offset - 1);
          read.linked = &linked_.at(c.linked_type);
        }
      } else {
        const field_entry& e = l.fields[static_cast<std::size_t>(c.field)];
        int size = field_storage_size(e.type_code, e.length);
        // An odd size is rounded up to whole words: 5 bytes at word 3 take 3 words and end at word
        // 5, which must lie within the record.
        if (size >= 1 && e.word_offset >= 1 && e.word_offset + (size + 1) / 2 - 1 <= record_words) {
          read.kind = column_read::field;
          read.type_code = e.type_code;
          read.byte_offset = 2 * (e.word_offset - 1);
          read.size = size;
        }
      }
      // Pushed even when no branch filled it in, so that the reads stay in step with the table's
      // columns.
      reads.push_back(read);
    }
  }
}

}  // namespace kesta::dbtool
