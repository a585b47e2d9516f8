// Checking a ZET schema as a whole: names, numbers, the limits of the file
// layout, and where every field and link lands in its record.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "format/layout.h"
#include "build/word_placement.h"
#include "build/db_image.h"
#include "zet_lang/zet_model.h"
#include "zet_lang/zet_shown.h"
#include "zet_lang/zet_suggest.h"

namespace kesta::dbtool {

namespace {

constexpr long STRING_BLOCK_MAX = 32767;
constexpr int KEY_BYTES_MAX = 256;   // keyed access compares keys in 256 bytes

// Past this many errors, no time goes into finding near names.
constexpr std::size_t SUGGEST_LIMIT = 1000;
constexpr long long PREALLOCATION_WARNING = 64LL << 20;   // bytes of one record type's extents
constexpr int UPASSWD_RECORD = 51;

// The field number of an upasswd record as the open of other systems reads
// it: blanks skipped, then digits as far as they go, past the 5-byte column.
long field_number_read_back(const std::uint8_t* record) {
  int at = 0;
  while (at < UPASSWD_RECORD && record[at] == ' ') ++at;
  long number = 0;
  for (; at < UPASSWD_RECORD && record[at] >= '0' && record[at] <= '9' && number < 1000000; ++at)
    number = number * 10 + (record[at] - '0');
  return number;
}

// A stretch of words of a record: a field or one side of a link.
struct placed_item {
  std::string what;        // field "CITY", the link values of link "CUST" "ORDER"
  zet_pos at;
  long first = 0, last = 0;
  bool plural = false;     // link values end, a field ends
};

class schema_checker {
 public:
  schema_checker(zet_schema& schema, zet_errors& errors) : s_(schema), errors_(errors) {}

  db_source check() {
    record_names();
    field_numbers();
    fields_of_records();
    resolve_links();
    layout_limits();
    db_source db = model();
    place(db);
    passwords_read_back(db);
    warnings(db);
    return db;
  }

  // The record type whose data area is largest: where a file too large for
  // the writer is reported.
  zet_pos largest_data_area(const db_source& db) const {
    zet_pos at{1, 1};
    long long largest = -1;
    for (std::size_t r = 0; r < db.record_types.size(); ++r) {
      const record_type_source& t = db.record_types[r];
      long long words = static_cast<long long>(t.per_extent) * t.record_length * t.auto_extents;
      if (words > largest) {
        largest = words;
        at = s_.records[r].at;
      }
    }
    return at;
  }

 private:
  std::size_t error(zet_pos at, std::string message, std::optional<std::size_t> record = {}) {
    if (record) s_.records[*record].faulty = true;
    return errors_.add(at, std::move(message));
  }

  std::string near(const std::string& name, const std::vector<std::string>& candidates) const {
    return errors_.count() < SUGGEST_LIMIT ? did_you_mean(name, candidates) : std::string();
  }

  std::vector<std::string> record_names_list() const {
    std::vector<std::string> names;
    for (const auto& r : s_.records) names.push_back(r.name.value);
    return names;
  }

  void record_names() {
    for (std::size_t r = 0; r < s_.records.size(); ++r) {
      const zet_record& rec = s_.records[r];
      if (r == NREC_MAX) error(rec.at, "more than 255 record types", r);
      if (rec.name.value.empty()) continue;   // already reported
      auto [it, fresh] = record_index_.emplace(rec.name.value, r);
      if (!fresh)
        errors_.note(error(rec.name.at, "record " + shown(rec.name.value) + " is already defined", r),
                     s_.records[it->second].name.at, "first defined here");
    }
  }

  // Numbers as the JSON reader gives them: one more than the field before,
  // unless given; together they must be 1 to the count of fields.
  void field_numbers() {
    long next = 1, count = static_cast<long>(s_.fields.size());
    std::map<long, std::size_t> taken;
    numbers_.resize(s_.fields.size());
    // Of the fields that count on from a given number, the first to go
    // wrong is reported; the ones after it only follow from it.
    bool counted_wrong = false;
    for (std::size_t i = 0; i < s_.fields.size(); ++i) {
      const zet_field& f = s_.fields[i];
      long n = f.number ? f.number->value : next;
      next = n + 1;
      numbers_[i] = n;
      if (f.number) counted_wrong = false;
      // A line with an error may have lost its number: neither it nor the
      // fields counting on from it can be judged.
      if (f.broken && !f.number) {
        counted_wrong = true;
        continue;
      }
      bool known_wrong = !f.number && counted_wrong;
      std::string which = f.number ? "field number " + std::to_string(n)
                                   : "field " + shown(f.name.value) + " gets number " + std::to_string(n) + ", which";
      zet_pos at = f.number ? f.number->at : f.name.at;
      if (n > count) {
        if (!known_wrong)
          error(at, which + " is past the " + counted(count, "field", "fields") + " of the source", f.record);
        s_.records[f.record].faulty = true;
        counted_wrong = true;
        continue;
      }
      auto [it, fresh] = taken.emplace(n, i);
      if (!fresh) {
        const zet_field& other = s_.fields[it->second];
        if (!known_wrong)
          errors_.note(error(at, which + " is already taken by " +
                                     (other.name.value.empty() ? std::string("the field") : "field " + shown(other.name.value)),
                             f.record),
                       other.number ? other.number->at : other.name.at,
                       "field " + shown(other.name.value) + " takes number " + std::to_string(n) + " here");
        s_.records[f.record].faulty = true;
        counted_wrong = true;
      }
    }
  }

  // Field names within each record type; keys and passwords name them.
  void fields_of_records() {
    std::vector<std::map<std::string, std::size_t>> names(s_.records.size());
    for (std::size_t i = 0; i < s_.fields.size(); ++i) {
      const zet_field& f = s_.fields[i];
      if (f.name.value.empty()) continue;
      auto [it, fresh] = names[f.record].emplace(f.name.value, i);
      // A misspelt field line has said its error; its name is only a guess.
      if (!fresh && !f.lost && !s_.fields[it->second].lost)
        errors_.note(error(f.name.at, "field " + shown(f.name.value) + " is already in record " +
                                          shown(s_.records[f.record].name.value),
                           f.record),
                     s_.fields[it->second].name.at, "first defined here");
    }
    std::vector<std::vector<std::string>> listed(s_.records.size());
    for (const auto& f : s_.fields)
      if (!f.name.value.empty()) listed[f.record].push_back(f.name.value);
    key_of_.assign(s_.records.size(), -1);
    for (std::size_t r = 0; r < s_.records.size(); ++r) {
      const zet_record& rec = s_.records[r];
      if (!rec.key) continue;
      auto it = names[r].find(rec.key->value);
      if (it == names[r].end())
        error(rec.key->at, "key " + shown(rec.key->value) + " is not a field of record " + shown(rec.name.value) +
                               near(rec.key->value, listed[r]),
              r);
      else
        key_of_[r] = static_cast<long>(it->second);
      if (it == names[r].end() || !s_.fields[it->second].typed) continue;
      const zet_field& key = s_.fields[it->second];
      int bytes = field_storage_size(key.type_code, key.length);
      if (bytes > KEY_BYTES_MAX)
        error(rec.key->at, "key " + shown(rec.key->value) + " holds " + std::to_string(bytes) +
                               " bytes; a key holds at most 256", r);
    }
    for (auto& p : s_.passwords) {
      auto it = names[p.record].find(p.field.value);
      if (it == names[p.record].end())
        error(p.field.at, "password for " + shown(p.field.value) + ", which is not a field of record " +
                              shown(s_.records[p.record].name.value) + near(p.field.value, listed[p.record]),
              p.record);
      else
        password_field_.push_back(it->second);
    }
    std::map<std::size_t, zet_pos> indexed;   // the field name of the first index
    for (auto& x : s_.indexes) {
      auto it = names[x.record].find(x.field.value);
      if (it == names[x.record].end()) {
        error(x.field.at, "index for " + shown(x.field.value) + ", which is not a field of record " +
                              shown(s_.records[x.record].name.value) + near(x.field.value, listed[x.record]),
              x.record);
        continue;
      }
      auto [first, fresh] = indexed.emplace(it->second, x.field.at);
      if (!fresh)
        errors_.note(error(x.field.at, "field " + shown(x.field.value) + " is already indexed", x.record),
                     first->second, "first indexed here");
      else
        index_field_.push_back(it->second);
    }
  }

  void resolve_links() {
    // A record type whose record line was misspelt has had its error.
    auto lost = [&](const std::string& name) {
      return std::find(s_.lost_records.begin(), s_.lost_records.end(), name) != s_.lost_records.end();
    };
    for (const auto& l : s_.links) {
      auto a = record_index_.find(l.type_a.value);
      auto b = record_index_.find(l.type_b.value);
      if (a == record_index_.end() && !lost(l.type_a.value))
        error(l.type_a.at, "link to unknown record type " + shown(l.type_a.value) + near(l.type_a.value, record_names_list()));
      if (b == record_index_.end() && !lost(l.type_b.value))
        error(l.type_b.at, "link to unknown record type " + shown(l.type_b.value) + near(l.type_b.value, record_names_list()));
      // The other side would lay out its words without this link.
      if (a == record_index_.end() && b != record_index_.end()) s_.records[b->second].faulty = true;
      if (b == record_index_.end() && a != record_index_.end()) s_.records[a->second].faulty = true;
      link_types_.push_back({a == record_index_.end() ? -1 : static_cast<long>(a->second),
                             b == record_index_.end() ? -1 : static_cast<long>(b->second)});
    }
  }

  // The text area starts at X, which the layout addresses with 16 bits, and
  // the field strings are one block with a 16-bit size: the statement that
  // passes a limit is the one reported.
  void layout_limits() {
    long nrec = 0, nfld = 0, nlink = 0, strings = 0, names = 0;
    bool schema_reported = false, strings_reported = false, names_reported = false;
    for (const auto& item : s_.order) {
      zet_pos at;
      if (item.kind == zet_item::record) {
        ++nrec;
        at = s_.records[item.index].at;
      } else if (item.kind == zet_item::field) {
        ++nfld;
        at = s_.fields[item.index].at;
        strings += static_cast<long>(s_.fields[item.index].string.size()) + 1;
        if (strings > STRING_BLOCK_MAX && !strings_reported) {
          strings_reported = true;
          error(at, "the field strings pass the 32767 bytes the file holds for them");
        }
        // The loader's buffer for the names, each without its trailing
        // blanks and with a NUL, has a 16-bit size too.
        const std::string& name = s_.fields[item.index].name.value;
        std::size_t kept = name.find_last_not_of(' ');
        if (kept != std::string::npos) names += static_cast<long>(kept) + 2;
        if (names > STRING_BLOCK_MAX && !names_reported) {
          names_reported = true;
          error(at, "the field names pass the 32767 bytes the file counts for them (each name and a NUL)");
        }
      } else {
        ++nlink;
        at = s_.links[item.index].at;
      }
      long x = text_area_x(nrec, nfld, nlink);
      if (x >= POSITION_LIMIT && !schema_reported) {
        schema_reported = true;
        error(at, "the schema outgrows the file here: its texts would start at byte " +
                      std::to_string(x) + ", past 32767");
      }
      // What comes after the file's end is not laid out: its words would
      // only repeat that the schema does not fit.
      if (schema_reported) outgrown(item);
    }
  }

  void outgrown(const zet_item& item) {
    if (item.kind == zet_item::record) {
      s_.records[item.index].faulty = true;
    } else if (item.kind == zet_item::field) {
      s_.records[s_.fields[item.index].record].faulty = true;
    } else {
      for (long r : {link_types_[item.index].first, link_types_[item.index].second})
        if (r >= 0) s_.records[static_cast<std::size_t>(r)].faulty = true;
    }
  }

  // The source model: record types in source order, fields by number (the
  // fields whose type is unknown left out, so that the rest can be laid out).
  db_source model() {
    db_source db;
    if (s_.hash_slots) db.hash_slots = static_cast<std::int32_t>(s_.hash_slots->value);
    for (const auto& rec : s_.records) {
      record_type_source t;
      t.name = rec.name.value;
      t.text = rec.text;
      if (rec.length) t.record_length = static_cast<std::int16_t>(rec.length->value);
      if (rec.per_extent) t.per_extent = static_cast<std::int32_t>(rec.per_extent->value);
      if (rec.extents) t.auto_extents = static_cast<int>(rec.extents->value);
      db.record_types.push_back(t);
    }
    for (std::size_t i = 0; i < s_.fields.size(); ++i)
      if (s_.fields[i].typed) field_of_.push_back(i);
    std::stable_sort(field_of_.begin(), field_of_.end(),
                     [&](std::size_t a, std::size_t b) { return numbers_[a] < numbers_[b]; });
    std::vector<long> model_number(s_.fields.size(), 0);
    for (std::size_t m = 0; m < field_of_.size(); ++m) {
      const zet_field& f = s_.fields[field_of_[m]];
      field_source out;
      out.name = f.name.value;
      out.string = f.string;
      out.record_type = static_cast<std::int16_t>(f.record + 1);
      out.type_code = f.type_code;
      out.length = f.length;
      if (f.offset) out.offset = static_cast<std::int16_t>(f.offset->value);
      db.fields.push_back(out);
      model_number[field_of_[m]] = static_cast<long>(m + 1);
    }
    for (std::size_t r = 0; r < s_.records.size(); ++r)
      if (key_of_[r] >= 0)
        db.record_types[r].key_field = static_cast<std::int16_t>(model_number[static_cast<std::size_t>(key_of_[r])]);
    for (std::size_t i = 0; i < s_.links.size(); ++i) {
      if (link_types_[i].first < 0 || link_types_[i].second < 0) continue;
      const zet_link& l = s_.links[i];
      link_source out;
      out.entry.type_a = static_cast<std::int16_t>(link_types_[i].first + 1);
      out.entry.type_b = static_cast<std::int16_t>(link_types_[i].second + 1);
      if (l.offset_a) out.entry.offset_a = static_cast<std::int16_t>(l.offset_a->value);
      if (l.offset_b) out.entry.offset_b = static_cast<std::int16_t>(l.offset_b->value);
      db.links.push_back(out);
      link_of_.push_back(i);
    }
    if (!s_.passwords.empty() && password_field_.size() == s_.passwords.size()) {
      std::vector<upasswd_source> records;
      for (std::size_t i = 0; i < s_.passwords.size(); ++i) {
        char column[8];
        std::snprintf(column, sizeof column, "%5ld", model_number[password_field_[i]]);
        records.push_back({column, s_.passwords[i].password, s_.passwords[i].second});
      }
      db.upasswd = records;
    }
    // field.idx lists the indexed fields: btmapp entry i holds the position
    // i - 1, and the descriptor word after it (word i) the field of the
    // i-th index; the rest of an index is the index layer's, not ours.
    if (!s_.indexes.empty() && index_field_.size() == s_.indexes.size()) {
      field_idx_source idx;
      idx.descriptors.push_back(0);
      for (std::size_t i = 0; i < index_field_.size(); ++i) {
        idx.descriptors.push_back(static_cast<std::int16_t>(model_number[index_field_[i]]));
        idx.btmapp.push_back(static_cast<std::int16_t>(i));
      }
      db.field_idx = idx;
    }
    return db;
  }

  std::string link_name(std::size_t i) const {
    const zet_link& l = s_.links[i];
    return "link " + shown(l.type_a.value) + " " + shown(l.type_b.value);
  }

  // Offsets and lengths as the builder places them; then what each record
  // type holds must fit in it without overlaps. Record types with an error
  // of their own are passed over: their layout would only echo it.
  void place(db_source& db) {
    place_words(db, [&](const placement_fault& fault) {
      // Each item past a short record is reported, and overlaps with their
      // source positions below.
      if (fault.kind == placement_fault::record_too_short || fault.kind == placement_fault::overlap) return;
      if (fault.kind == placement_fault::record_too_long) {
        const zet_record& rec = s_.records[fault.index];
        if (!rec.faulty)
          error(rec.at, "record " + shown(rec.name.value) + " takes " + std::to_string(fault.needed) +
                            " words, more than 32767", fault.index);
        return;
      }
      if (fault.link_side != 0) {
        const zet_link& l = s_.links[link_of_[fault.index]];
        long r = fault.link_side == 'a' ? link_types_[link_of_[fault.index]].first
                                        : link_types_[link_of_[fault.index]].second;
        misplaced_.insert({fault.index, fault.link_side});
        if (!s_.records[static_cast<std::size_t>(r)].faulty)
          error(fault.link_side == 'a' ? l.type_a.at : l.type_b.at,
                "the link values of " + link_name(link_of_[fault.index]) + " end past word 32767");
        return;
      }
      const zet_field& f = s_.fields[field_of_[fault.index]];
      if (s_.records[f.record].faulty) return;
      if (fault.kind == placement_fault::key_not_at_word_3) {
        error(f.offset->at, "the key field " + shown(f.name.value) + " starts at word 3, not " +
                                std::to_string(f.offset->value));
      } else {
        misplaced_.insert({fault.index, 0});
        error(f.name.at, "field " + shown(f.name.value) + " ends past word 32767");
      }
    });

    // Items that did not fit in 32767 words have no place to compare.
    std::vector<std::vector<placed_item>> items(s_.records.size());
    for (std::size_t m = 0; m < db.fields.size(); ++m) {
      if (misplaced_.count({m, 0})) continue;
      const field_source& f = db.fields[m];
      const zet_field& z = s_.fields[field_of_[m]];
      long words = field_storage_words(f.type_code, f.length);
      items[z.record].push_back({"field " + shown(z.name.value), z.name.at, f.offset, f.offset + words - 1, false});
    }
    for (std::size_t i = 0; i < db.links.size(); ++i) {
      const link_entry& e = db.links[i].entry;
      const zet_link& l = s_.links[link_of_[i]];
      std::string what = "the link values of " + link_name(link_of_[i]);
      if (!misplaced_.count({i, 'a'}))
        items[static_cast<std::size_t>(e.type_a - 1)].push_back({what, l.type_a.at, e.offset_a, e.offset_a + LINK_WORDS - 1, true});
      if (!misplaced_.count({i, 'b'}))
        items[static_cast<std::size_t>(e.type_b - 1)].push_back({what, l.type_b.at, e.offset_b, e.offset_b + LINK_WORDS - 1, true});
    }
    for (std::size_t r = 0; r < s_.records.size(); ++r) {
      const zet_record& rec = s_.records[r];
      if (rec.faulty) continue;
      auto& list = items[r];
      // In source order, so that the later of two overlapping items is blamed.
      std::stable_sort(list.begin(), list.end(), [](const placed_item& a, const placed_item& b) {
        return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
      });
      // A length too short is one mistake, at its own line, however many
      // items end past it; the note shows the one that ends last.
      const placed_item* last = nullptr;
      for (const auto& item : list)
        if (rec.length && item.last > rec.length->value && (last == nullptr || item.last > last->last)) last = &item;
      if (last != nullptr)
        errors_.note(error(rec.length->at, "length " + std::to_string(rec.length->value) + " is too short for record " +
                                               shown(rec.name.value) + ": its fields and link values take " +
                                               std::to_string(last->last) + " words"),
                     last->at, last->what + (last->plural ? " end" : " ends") + " at word " +
                                   std::to_string(last->last) + " here");
      for (std::size_t j = 0; j < list.size(); ++j) {
        const placed_item& item = list[j];
        if (rec.length && item.last > rec.length->value) continue;
        for (std::size_t i = 0; i < j; ++i) {
          const placed_item& other = list[i];
          if (item.first > other.last || other.first > item.last) continue;
          std::size_t e = error(item.at, item.what + " (" + words(item) + (item.plural ? ") overlap " : ") overlaps ") +
                                             other.what + " (" + words(other) + ")");
          errors_.note(e, other.at, other.what + (other.plural ? " take " : " takes ") + words(other) + " here");
          break;
        }
      }
    }
  }

  // Each upasswd record, read back as an open reads its field number, must
  // name the field it was written for.
  void passwords_read_back(const db_source& db) {
    if (!db.upasswd) return;
    std::vector<std::uint8_t> bytes = upasswd_bytes(*db.upasswd);
    for (std::size_t i = 0; i < db.upasswd->size() && i < s_.passwords.size(); ++i) {
      long written = std::stol((*db.upasswd)[i].field);
      long read = field_number_read_back(bytes.data() + UPASSWD_RECORD * i);
      if (read != written)
        error(s_.passwords[i].at, "this password would be read as one for field " + std::to_string(read) +
                                      ", not field " + std::to_string(written));
    }
  }

  // What compiles but would not work as the source means it.
  void warnings(const db_source& db) {
    std::vector<int> fields_of(s_.records.size(), 0);
    for (const auto& f : s_.fields) {
      ++fields_of[f.record];
      if (f.typed && !((f.type_code >= 1 && f.type_code <= 8) || f.type_code == TYPE_HIDDEN))
        errors_.warn(f.type_at, "type code " + std::to_string(f.type_code) +
                                    " is none of the file's types (1 to 8, 100); dbtool check calls it unknown");
    }
    for (std::size_t r = 0; r < s_.records.size(); ++r)
      if (fields_of[r] == 0 && !s_.records[r].faulty)
        errors_.warn(s_.records[r].at, "record " + shown(s_.records[r].name.value) + " has no fields");
    if (errors_.count() != 0) return;   // the layout below is only known for a clean source
    if (s_.records.empty()) errors_.warn({}, "the source defines no record types; the database holds none");
    long long keyed = 0;
    std::optional<zet_pos> filled;   // the keyed record type that fills the key table
    for (std::size_t r = 0; r < db.record_types.size(); ++r) {
      const record_type_source& t = db.record_types[r];
      long long bytes = 2LL * t.per_extent * t.record_length * t.auto_extents;
      if (bytes > PREALLOCATION_WARNING)
        errors_.warn(s_.records[r].at, "record " + shown(t.name) + " preallocates " + std::to_string(bytes >> 20) +
                                           " MiB (" + std::to_string(t.auto_extents) + " x " +
                                           std::to_string(t.per_extent) + " records of " +
                                           std::to_string(t.record_length) +
                                           " words); the file takes all of it at once");
      if (t.key_field == 0) continue;
      keyed += static_cast<long long>(t.per_extent) * t.auto_extents;
      if (keyed >= db.hash_slots && !filled) filled = s_.records[r].at;
    }
    if (!filled) return;
    std::string table = s_.hash_slots ? "hash " + std::to_string(db.hash_slots) + " gives the key table "
                                      : "the key table has the default ";
    errors_.warn(s_.hash_slots ? s_.hash_slots->at : *filled,
                 table + counted(db.hash_slots, "slot", "slots") + " for up to " +
                     counted(keyed, "keyed record", "keyed records") +
                     "; once it is full, a search for a missing key never ends (" + key_table_advice(keyed) + ")");
  }

  // What makes the table large enough: about 1.25 slots a keyed record,
  // within the most slots a table takes; past that, fewer keyed records.
  static std::string key_table_advice(long long keyed) {
    long long best = keyed + keyed / 4 + 1;
    if (best <= HASH_SLOTS_MAX) return "give hash " + std::to_string(best) + " or more";
    if (keyed < HASH_SLOTS_MAX)
      return "give hash " + std::to_string(HASH_SLOTS_MAX) + ", the most it takes, or fewer keyed records";
    return "hash takes at most " + std::to_string(HASH_SLOTS_MAX) +
           " slots: give the record types with a key fewer records in all, per extent x extents, best " +
           std::to_string(HASH_SLOTS_MAX * 4 / 5) + " or fewer";
  }

  static std::string words(const placed_item& item) {
    return item.first == item.last ? "word " + std::to_string(item.first)
                                   : "words " + std::to_string(item.first) + " to " + std::to_string(item.last);
  }

  zet_schema& s_;
  zet_errors& errors_;
  std::map<std::string, std::size_t> record_index_;
  std::vector<long> numbers_;                    // by source field
  std::vector<long> key_of_;                     // source field of each record's key, -1 = none
  std::vector<std::size_t> password_field_;      // source field of each password
  std::vector<std::size_t> index_field_;         // source field of each index
  std::vector<std::pair<long, long>> link_types_;  // record indexes of each link, -1 = unknown
  std::vector<std::size_t> field_of_;            // source field of each model field
  std::vector<std::size_t> link_of_;             // source link of each model link
  std::set<std::pair<std::size_t, char>> misplaced_;  // model field (0) or link side past word 32767
};

}  // namespace

zet_result read_zet(const std::string& text) {
  zet_errors errors;
  zet_schema schema = parse_zet(text, errors);
  zet_result result;
  schema_checker checker(schema, errors);
  result.db = checker.check();
  zet_pos blame = checker.largest_data_area(result.db);
  result.writer_line = blame.line;
  result.writer_column = blame.column;
  result.writer_length = blame.length;
  result.errors = errors.take();
  result.warnings = errors.take_warnings();
  auto by_place = [](const zet_error& a, const zet_error& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  };
  std::stable_sort(result.errors.begin(), result.errors.end(), by_place);
  std::stable_sort(result.warnings.begin(), result.warnings.end(), by_place);
  return result;
}

std::string zet_error_line(const std::string& file, const zet_error& e, const char* kind) {
  std::string place = e.line > 0 ? ":" + std::to_string(e.line) + ":" + std::to_string(e.column) : "";
  return file + place + ": " + kind + ": " + e.message;
}

}  // namespace kesta::dbtool
