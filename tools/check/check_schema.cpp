// The schema tables: record lengths, fields inside their records, key
// fields that are real, known type codes, link values inside their records.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "check/check_state.h"
#include "format/layout.h"

namespace kesta::dbtool {

namespace {

constexpr int KEY_LIMIT = 256;   // the search compares keys in a 256-byte buffer
constexpr int LINK_WORDS = 6;    // three int32 link values

bool known_type_code(int code) { return (code >= 1 && code <= 8) || code == TYPE_HIDDEN; }

std::int64_t key_entry_position(const db_layout& l, int r) { return schema_start(l.h.NREC) + 2 * r; }
// The lengths follow the key fields, 2 bytes an entry, and both tables have an entry 0: with NREC
// 3 the key fields take 8 bytes, and the length of type 1 lies 10 bytes after schema_start.
std::int64_t length_entry_position(const db_layout& l, int r) {
  return schema_start(l.h.NREC) + 2 * (l.h.NREC + 1) + 2 * r;
}
std::int64_t field_entry_position(const db_layout& l, int f) {
  return field_table_position(l.h.NREC, l.h.NLINK) + FIELD_ENTRY_SIZE * f;
}
std::int64_t link_entry_position(const db_layout& l, int i) {
  return link_table_position(l.h.NREC) + LINK_ENTRY_SIZE * i;
}

int length_of(const db_layout& l, int r) { return l.record_length[static_cast<std::size_t>(r)]; }

// A field gets at most one problem. The tests go from the record type to the type code, the size
// and the place, since later ones need the earlier: length_of, for one, indexes by a record type
// that must exist.
void check_fields(check_state& s) {
  const db_layout& l = s.layout;
  for (int f = 1; f <= l.h.NFLD; ++f) {
    const field_entry& e = l.fields[static_cast<std::size_t>(f)];
    auto report = [&](const char* kind, int offset_in_entry, std::string message) {
      problem p = problem_of(kind, std::move(message));
      p.field = f;
      p.offset = field_entry_position(l, f) + offset_in_entry;
      if (e.record_type >= 1 && e.record_type <= l.h.NREC) p.record_type = e.record_type;
      s.report(p);
    };
    if (e.record_type < 1 || e.record_type > l.h.NREC) {
      report("field-record-type", FLD_RECORD_TYPE,
             "belongs to record type " + std::to_string(e.record_type) + ", which does not exist (1 to " +
                 std::to_string(l.h.NREC) + ")");
      continue;
    }
    if (!known_type_code(e.type_code)) {
      report("type-code", FLD_TYPE, "has the unknown type code " + std::to_string(e.type_code));
      continue;
    }
    int size = field_storage_size(e.type_code, e.length);
    if (size < 1) {
      report("field-length", FLD_LENGTH, "has the declared length " + std::to_string(e.length) +
                                              "; a field of type code " + std::to_string(e.type_code) +
                                              " needs at least 1 byte");
      continue;
    }
    int length = length_of(l, e.record_type);
    // Bytes are rounded up to words and both ends count: 5 bytes at word 3 take (5 + 1) / 2 = 3
    // words, so the last is word 5.
    long last = static_cast<long>(e.word_offset) + (size + 1) / 2 - 1;
    // A record type shorter than REC_KEY has had its own problem from check_schema, so its fields
    // are not reported on that account.
    if (length >= REC_KEY && (e.word_offset < 1 || last > length))
      report("field-outside", FLD_OFFSET,
             "takes words " + std::to_string(e.word_offset) + " to " + std::to_string(last) +
                 ", outside the " + std::to_string(length) + " words of its record");
  }
}

// key_size is set only for a key that passes every test here. For the others it stays 0, and
// named_records leaves those types out.
void check_keys(check_state& s) {
  const db_layout& l = s.layout;
  for (int r = 1; r <= l.h.NREC; ++r) {
    int key = l.key_field[static_cast<std::size_t>(r)];
    if (key == 0) continue;
    auto report = [&](std::string message) {
      problem p = problem_of("key-field", std::move(message));
      p.record_type = r;
      p.offset = key_entry_position(l, r);
      if (key >= 1 && key <= l.h.NFLD) p.field = key;
      s.report(p);
    };
    if (key < 1 || key > l.h.NFLD) {
      report("names the key field " + std::to_string(key) + ", which does not exist (1 to " +
             std::to_string(l.h.NFLD) + ")");
      continue;
    }
    const field_entry& e = l.fields[static_cast<std::size_t>(key)];
    if (e.record_type != r) {
      report("names a key field of " + record_type_label(l, e.record_type));
      continue;
    }
    if (!known_type_code(e.type_code)) continue;  // named with the field
    int size = field_storage_size(e.type_code, e.length);
    if (size < 1) continue;
    if (e.word_offset != REC_KEY) {
      report("has its key field at word " + std::to_string(e.word_offset) + "; a key starts at word 3");
      continue;
    }
    if (size > KEY_LIMIT) {
      report("has a key of " + std::to_string(size) + " bytes; keys hold at most 256");
      continue;
    }
    int length = length_of(l, r);
    if (length < REC_KEY || REC_KEY + (size + 1) / 2 - 1 > length) continue;  // named already
    // In bytes, not words: at this point it is 1 to 256 and the key lies inside the record. The
    // key buffers in named_records.cpp hold 256 bytes, so a higher KEY_LIMIT needs larger ones
    // there.
    s.types[static_cast<std::size_t>(r)].key_size = size;
  }
}

// Entries 0 to NLINK: byteflip converts the link values of entry 0 too, so
// an entry 0 that names a record type must fit it like any other. Record
// type 0 in entry 0 names no type (the entry unused).
void check_links(check_state& s) {
  const db_layout& l = s.layout;
  for (int i = 0; i <= l.h.NLINK; ++i) {
    const link_entry& e = l.links[static_cast<std::size_t>(i)];
    const std::int16_t types[2] = {e.type_a, e.type_b};
    const std::int16_t offsets[2] = {e.offset_a, e.offset_b};
    for (int side = 0; side < 2; ++side) {
      problem p;
      p.link = i;
      int r = types[side];
      if (i == 0 && r == 0) continue;
      if (r < 1 || r > l.h.NREC) {
        p = problem_of("link-type", std::string(side ? "second" : "first") + " record type " +
                                        std::to_string(r) + " does not exist (1 to " +
                                        std::to_string(l.h.NREC) + ")");
        p.offset = link_entry_position(l, i) + (side ? LNK_TYPE_B : LNK_TYPE_A);
      } else {
        int length = length_of(l, r);
        // Six words with both ends counted: link values at offset 4 take words 4 to 9, so the
        // record needs at least 9 words.
        long last = static_cast<long>(offsets[side]) + LINK_WORDS - 1;
        if (length < REC_KEY || (offsets[side] >= 1 && last <= length)) continue;
        p = problem_of("link-outside", "its link values in records of " + record_type_label(l, r) +
                                           " take words " + std::to_string(offsets[side]) + " to " +
                                           std::to_string(last) + ", outside the " +
                                           std::to_string(length) + " words of the record");
        p.record_type = r;
        p.offset = link_entry_position(l, i) + (side ? LNK_OFFSET_B : LNK_OFFSET_A);
      }
      // problem_of has replaced p as a whole, so the link is set after it, for both kinds of
      // problem.
      p.link = i;
      s.report(p);
    }
  }
}

// The words of a record that one field or one side of a link takes.
struct taken_words {
  // Both ends belong to the item, in words counted from 1: two items meet when neither starts past
  // the end of the other.
  long first, last;
  int field;        // 0 for link values
  int link, side;   // link entry and side (0 = A, 1 = B) of link values
};

std::string taken_label(const db_layout& l, const taken_words& t) {
  // Fields count from 1, so field 0 is free to mark link values.
  if (t.field != 0) return field_label(l, t.field);
  return std::string("the link values of link ") + std::to_string(t.link) + (t.side ? " (B)" : " (A)");
}

// Fields and link values inside their records that share words: a write of
// one changes the other. Each item is reported once, with the first item
// before it (fields in field order, then links) that it meets.
void check_overlaps(check_state& s) {
  const db_layout& l = s.layout;
  // One list for each record type, with index 0 left empty. Fields go in first, then links, so an
  // index in a list also tells which item came earlier.
  std::vector<std::vector<taken_words>> types(static_cast<std::size_t>(std::max<int>(l.h.NREC, 0)) + 1);
  for (int f = 1; f <= l.h.NFLD; ++f) {
    const field_entry& e = l.fields[static_cast<std::size_t>(f)];
    if (e.record_type < 1 || e.record_type > l.h.NREC || !known_type_code(e.type_code)) continue;
    int size = field_storage_size(e.type_code, e.length);
    long last = static_cast<long>(e.word_offset) + (size + 1) / 2 - 1;
    if (size < 1 || e.word_offset < 1 || last > length_of(l, e.record_type)) continue;   // named already
    types[static_cast<std::size_t>(e.record_type)].push_back({e.word_offset, last, f, 0, 0});
  }
  // Entry 0 is left out here, though check_links tests it.
  for (int i = 1; i <= l.h.NLINK; ++i) {
    const link_entry& e = l.links[static_cast<std::size_t>(i)];
    const std::int16_t sides[2][2] = {{e.type_a, e.offset_a}, {e.type_b, e.offset_b}};
    for (int side = 0; side < 2; ++side) {
      int r = sides[side][0];
      long first = sides[side][1], last = first + LINK_WORDS - 1;
      if (r < 1 || r > l.h.NREC || first < 1 || last > length_of(l, r)) continue;
      types[static_cast<std::size_t>(r)].push_back({first, last, 0, i, side});
    }
  }
  for (std::size_t r = 1; r < types.size(); ++r) {
    const std::vector<taken_words>& items = types[r];
    std::vector<std::size_t> by_first(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) by_first[i] = i;
    // Indexes are sorted, not the items, so that their order of entry is still known below. Items
    // that start at the same word keep that order.
    std::stable_sort(by_first.begin(), by_first.end(),
                     [&](std::size_t a, std::size_t b) { return items[a].first < items[b].first; });
    std::vector<bool> reported(items.size(), false);
    std::size_t widest = 0;   // of the items so far in word order, the one reaching furthest
    // One pass is enough because each item is compared with the one that reaches furthest so far,
    // not with its neighbour. With words 3 to 10, 4 to 5 and 8 to 9, the second ends before the
    // third starts, but `widest` still stands on the first, so the third is found.
    for (std::size_t k = 1; k < by_first.size(); ++k) {
      std::size_t a = by_first[widest], b = by_first[k];
      if (items[b].first <= items[a].last) {
        // Order of entry decides which item is reported, not its place in the record: if field 1
        // takes words 5 to 7 and field 2 words 3 to 6, the problem goes to field 2 and names field
        // 1.
        std::size_t later = std::max(a, b), earlier = std::min(a, b);
        if (!reported[later]) {
          reported[later] = true;
          const taken_words& t = items[later];
          const taken_words& o = items[earlier];
          problem p = problem_of("field-overlap",
                                 "takes words " + std::to_string(t.first) + " to " + std::to_string(t.last) +
                                     " of its record, and " + taken_label(l, o) + " takes words " +
                                     std::to_string(o.first) + " to " + std::to_string(o.last));
          p.record_type = static_cast<int>(r);
          if (t.field != 0) {
            p.field = t.field;
            p.offset = field_entry_position(l, t.field) + FLD_OFFSET;
          } else {
            p.link = t.link;
            p.offset = link_entry_position(l, t.link) + (t.side ? LNK_OFFSET_B : LNK_OFFSET_A);
          }
          s.report(p);
        }
      }
      if (items[b].last > items[a].last) widest = k;
    }
  }
}

// Names by which the record types and fields are looked up: a second item of
// the same name is never found through it.
void check_names(check_state& s) {
  const db_layout& l = s.layout;
  if (l.level < db_layout::TEXTS) return;
  // The file position of the name of type r, kept in step by the loop; the record names start
  // behind the strings.
  std::int64_t at = l.y + 4 + l.strings_size;
  std::map<std::string, int> types;
  for (int r = 1; r <= l.h.NREC; ++r) {
    const std::string& name = l.record_names[static_cast<std::size_t>(r)];
    // emplace leaves an existing entry alone, so a third item of the same name is reported against
    // the first, not the second.
    auto [first, fresh] = types.emplace(name, r);
    if (!fresh && !name.empty()) {
      problem p = problem_of("name-duplicate", "has the name of " + record_type_label(l, first->second) +
                                                   ", which a lookup by name finds first");
      p.record_type = r;
      p.offset = at;
      s.report(p);
    }
    // Names vary in length and each takes one byte more than its text, so `at` moves on for empty
    // and repeated names too: past CUST it moves 5 bytes.
    at += static_cast<std::int64_t>(name.size()) + 1;
  }
  // The record type is part of the key: the same field name in two record types is no duplicate.
  std::map<std::pair<int, std::string>, int> fields;
  for (int f = 1; f <= l.h.NFLD; ++f) {
    const field_entry& e = l.fields[static_cast<std::size_t>(f)];
    const std::string& name = l.field_names[static_cast<std::size_t>(f)];
    if (name.empty() || e.type_code == TYPE_HIDDEN) continue;   // hidden fields are never looked up
    auto [first, fresh] = fields.emplace(std::make_pair(static_cast<int>(e.record_type), name), f);
    if (fresh) continue;
    problem p = problem_of("name-duplicate", "has the name of field " + std::to_string(first->second) +
                                                 " of the same record type, which a lookup by name finds first");
    p.field = f;
    if (e.record_type >= 1 && e.record_type <= l.h.NREC) p.record_type = e.record_type;
    // Names have a fixed width and no entry 0, unlike the field entries: the name of field 1 lies
    // at the start of the table.
    p.offset = field_names_position(l.x) + FIELD_NAME_WIDTH * (f - 1);
    s.report(p);
  }
}

}  // namespace

// Needs s.types to hold NREC + 1 entries, since check_keys writes to them. Record lengths are
// tested first and fields next, because check_keys, check_links and check_overlaps pass over in
// silence what those tests have reported; without them such faults would go untold.
void check_schema(check_state& s) {
  const db_layout& l = s.layout;
  for (int r = 1; r <= l.h.NREC; ++r) {
    int length = length_of(l, r);
    if (length >= REC_KEY) continue;
    problem p = problem_of("record-length", "has records of " + std::to_string(length) +
                                                " words; a record takes at least 3");
    p.record_type = r;
    p.offset = length_entry_position(l, r);
    s.report(p);
  }
  check_fields(s);
  check_keys(s);
  check_links(s);
  check_overlaps(s);
  check_names(s);
}

}  // namespace kesta::dbtool
