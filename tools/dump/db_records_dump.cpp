// Records and hash slots of a file, printed so that create writes them again.
#include <algorithm>
#include <charconv>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "build/db_create.h"
#include "build/db_image.h"
#include "build/db_records.h"
#include "dump/db_dump.h"
#include "dump/dump_text.h"
#include "format/layout.h"

namespace kesta::dbtool {

namespace {

using nlohmann::ordered_json;

// Walks the extents of a record type, or the hash table, and passes each item found to a callback
// as JSON. Bytes come through a dump_reader whose pointer lasts only until the next read, so an
// item is finished before the next one is fetched. For records, the free chain is collected first;
// then the record numbers are visited in order and dump_record sorts the bytes of each into known
// words, fields and raw hex. dump_records runs the same walkers over a file held in memory and
// attaches the results to its dump.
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
  // The bytes that exist are kept and the rest are zero: in a 4-byte record, a value at offset 2
  // takes bytes 2 and 3 and two zeros.
  std::uint8_t held[4] = {};
  for (std::size_t i = 0; offset + i < bytes && i < 4; ++i) held[i] = at[offset + i];
  return get_int32(held);
}

// The vectors are indexed by record type or field number directly, so index 0 is filled in but
// stands for no type or field.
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
    // Names come from the dump and not from the file, so records refer to fields exactly as the
    // "fields" array spells them.
    s.field_names[static_cast<std::size_t>(f)] = dumped["fields"][static_cast<std::size_t>(f - 1)]["name"];
  }
  return s;
}

// Byte position of record n in a file of `size` bytes, or -1 when it is not in it.
std::int64_t record_at(std::int64_t size, const schema& s, const record_descriptor& d, long length,
                       std::int32_t n) {
  // Besides refusing numbers below 1, this keeps a per_extent of 0 from reaching the divisions
  // below.
  if (d.per_extent <= 0 || length <= 0 || n < 1) return -1;
  // Record numbers start at 1: with 100 records per extent, record 100 is position 99 of extent 0
  // and record 101 is position 0 of extent 1.
  std::int64_t k = (static_cast<std::int64_t>(n) - 1) / d.per_extent;
  std::int64_t pos = (static_cast<std::int64_t>(n) - 1) % d.per_extent;
  if (k >= EXTENT_COUNT || d.extent_start[k] == 0 || d.extent_volume[k] != 0) return -1;
  std::int64_t byte = 2 * (static_cast<std::int64_t>(BLOCK_WORDS) *
                               (s.h.volumes[0].base_block + static_cast<std::int64_t>(d.extent_start[k])) +
                           pos * length);
  // The whole record has to fit, not just its start, because callers read all of its bytes.
  if (byte < 0 || byte + 2 * length > size) return -1;
  return byte;
}

// Free records reached from the head, each once.
std::set<std::int32_t> chain_of(std::int64_t size, const dump_reader& read, const schema& s,
                                const record_descriptor& d, long length) {
  std::set<std::int32_t> chain;
  // The walk ends at a link of 0 or below, at a record that has no place in the file, or at one
  // already seen, so a chain 5, 9, 5 gives 5 and 9 instead of looping.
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

// JSON text as dump(2) writes it: escapes for the quote, the backslash and
// the control characters, everything else as it stands.
void append_escaped(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += digits[c >> 4];
        out += digits[c & 15];
      } else {
        out += static_cast<char>(c);
      }
  }
}

void append_json_string(std::string& out, const std::string& utf8) {
  out += '"';
  for (char c : utf8) append_escaped(out, static_cast<unsigned char>(c));
  out += '"';
}

// Stored bytes as the text of characters U+0000 to U+00FF, quoted.
void append_byte_text(std::string& out, const std::uint8_t* at, std::size_t size) {
  out += '"';
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = at[i];
    if (b < 0x80) {
      append_escaped(out, b);
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  out += '"';
}

void append_number(std::string& out, long long value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void append_hex(std::string& out, const std::uint8_t* at, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[at[i] >> 4];
    out += digits[at[i] & 15];
  }
  out += '"';
}

// Members of one object, each on its own line at `indent`, commas between.
class object_text {
 public:
  object_text(std::string& out, const std::string& indent) : out_(out), indent_(indent) {}
  // Starts the member; its value follows in `out`.
  void key(const char* name) {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_ += indent_;
    out_ += name;
  }
  void number(const char* name, long long value) {
    key(name);
    append_number(out_, value);
  }

 private:
  std::string& out_;
  const std::string& indent_;
  bool first_ = true;
};

// What the text of one record type's records needs, made once a type.
struct field_text {
  std::size_t field;
  std::string key;            // "NAME": , quoted and escaped
  int first = 0, size = 0;    // bytes of the record
};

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

namespace {

// Each slot of the hash table that holds something, as far as the file goes.
void for_each_used_slot(const std::vector<std::uint8_t>& front, std::int64_t size, const dump_reader& read,
                        const std::function<void(std::int64_t, const hash_slot&)>& used) {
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
    used(i, slot);
  }
}

}  // namespace

void dump_hash_entries(const std::vector<std::uint8_t>& front, std::int64_t size, const dump_reader& read,
                       const std::function<void(ordered_json)>& entry) {
  for_each_used_slot(front, size, read, [&](std::int64_t i, const hash_slot& slot) {
    entry({{"slot", i}, {"record_type", slot.record_type}, {"check", slot.check}, {"record", slot.record_number}});
  });
}

void dump_records(const std::vector<std::uint8_t>& file, ordered_json& dumped) {
  auto size = static_cast<std::int64_t>(file.size());
  try {
    records_source records;
    note_file_length(dumped, laid_out_size(parse_json(dumped.dump(), records)), size);
  } catch (const source_error&) {
    // A schema create refuses has no layout to compare the length with.
  }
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

namespace kesta::dbtool {

void write_type_records(const std::vector<std::uint8_t>& front, const ordered_json& dumped, std::int64_t size,
                        const dump_reader& read, int r, const std::vector<bool>& hidden, const std::string& indent,
                        const std::function<void(const std::string&)>& item) {
  schema s = read_schema(front, dumped);
  record_descriptor d{};
  read_descriptor_bytes(front.data() + descriptor_position(r), d);
  long length = s.record_length[static_cast<std::size_t>(r)];
  if (d.per_extent <= 0 || length <= 0) return;
  std::set<std::int32_t> chain = chain_of(size, read, s, d, length);
  const std::size_t bytes = static_cast<std::size_t>(2 * length);
  const bool keyed = s.key_field[static_cast<std::size_t>(r)] != 0;

  // The fields of the type in field order, and whether two carry one name
  // (the value of the later then stands at the place of the first).
  std::vector<field_text> fields;
  std::vector<bool> covered_once(bytes, false);
  for (std::size_t i = 0; i < 4 && i < bytes; ++i) covered_once[i] = true;
  bool names_repeat = false;
  std::set<std::string> names;
  for (std::size_t f = 1; f < s.fields.size(); ++f) {
    const field_entry& e = s.fields[f];
    int field_size = field_storage_size(e.type_code, e.length);
    long first = 2L * (e.word_offset - 1);
    if (e.record_type != r || field_size <= 0 || first < 0 || first + field_size > static_cast<long>(bytes)) continue;
    for (int i = 0; i < field_size; ++i) covered_once[static_cast<std::size_t>(first + i)] = true;
    if (f < hidden.size() && hidden[f]) continue;
    field_text t{f, {}, static_cast<int>(first), field_size};
    append_json_string(t.key, s.field_names[f]);
    t.key += ": ";
    names_repeat |= !names.insert(s.field_names[f]).second;
    fields.push_back(std::move(t));
  }
  const std::string member = indent + "  ", inner = indent + "    ", innermost = indent + "      ";
  std::string out, value;
  std::vector<std::pair<std::size_t, std::string>> values;   // for names that repeat

  for (int k = 0; k < EXTENT_COUNT; ++k) {
    for (std::int64_t pos = 0; pos < d.per_extent; ++pos) {
      std::int64_t n = k * static_cast<std::int64_t>(d.per_extent) + pos + 1;
      if (n > 0x7FFFFFFF) break;
      auto number = static_cast<std::int32_t>(n);
      std::int64_t place = record_at(size, s, d, length, number);
      if (place < 0) break;
      bool on_chain = !chain.empty() && chain.count(number) > 0;
      const std::uint8_t* at = read(place, bytes);
      if (!on_chain && all_zero(at, bytes)) continue;

      out.clear();
      out += indent;
      out += '{';
      object_text rec(out, member);
      rec.number("\"number\": ", number);
      std::int16_t word1 = record_int16(at, bytes, 0);
      if (on_chain || word1 <= 0) {
        rec.key("\"free\": true");
        if (word1 != 0) rec.number("\"word1\": ", word1);
        rec.number("\"next_free\": ", record_int32(at, bytes, 2));
      } else {
        if (word1 != r) rec.number("\"word1\": ", word1);
        std::int16_t status = record_int16(at, bytes, 2);
        if (status != 0) rec.number("\"status\": ", static_cast<std::uint16_t>(status));
        if (keyed) rec.key("\"hash\": false");
      }
      bool any_value = false;
      values.clear();
      for (const field_text& t : fields) {
        const std::uint8_t* v = at + t.first;
        if (all_zero(v, static_cast<std::size_t>(t.size))) continue;
        std::string& text = names_repeat ? value : out;
        if (names_repeat) {
          value.clear();
        } else {
          if (!any_value) rec.key("\"fields\": {");
          out += any_value ? ",\n" : "\n";
          out += inner;
          out += t.key;
        }
        any_value = true;
        const field_entry& e = s.fields[t.field];
        switch (e.type_code) {
          case 1: case 3: case 7: append_number(text, get_int16(v)); break;
          case 2: case 4: append_number(text, get_int32(v)); break;
          case TYPE_TEXT: {
            std::size_t end = static_cast<std::size_t>(t.size);
            while (end > 0 && v[end - 1] == ' ') --end;
            append_byte_text(text, v, end);
            break;
          }
          default: append_hex(text, v, static_cast<std::size_t>(t.size));
        }
        if (!names_repeat) continue;
        auto same = std::find_if(values.begin(), values.end(), [&](const auto& held) {
          return s.field_names[fields[held.first].field] == s.field_names[t.field];
        });
        if (same != values.end()) same->second = value;
        else values.emplace_back(static_cast<std::size_t>(&t - fields.data()), value);
      }
      if (names_repeat && any_value) {
        rec.key("\"fields\": {");
        for (std::size_t i = 0; i < values.size(); ++i) {
          out += i ? ",\n" : "\n";
          out += inner;
          out += fields[values[i].first].key;
          out += values[i].second;
        }
      }
      if (any_value) {
        out += '\n';
        out += member;
        out += '}';
      }
      bool any_raw = false;
      for (std::size_t i = 0; i < bytes;) {
        if (covered_once[i] || at[i] == 0) {
          ++i;
          continue;
        }
        std::size_t end = i;
        while (end < bytes && !covered_once[end] && at[end] != 0) ++end;
        if (!any_raw) rec.key("\"raw\": [");
        out += any_raw ? ",\n" : "\n";
        any_raw = true;
        out += inner;
        out += '{';
        object_text raw(out, innermost);
        raw.number("\"at\": ", static_cast<long long>(i));
        raw.key("\"hex\": ");
        append_hex(out, at + i, end - i);
        out += '\n';
        out += inner;
        out += '}';
        i = end;
      }
      if (any_raw) {
        out += '\n';
        out += member;
        out += ']';
      }
      out += '\n';
      out += indent;
      out += '}';
      item(out);
    }
  }
}

void write_hash_entries(const std::vector<std::uint8_t>& front, std::int64_t size, const dump_reader& read,
                        const std::string& indent, const std::function<void(const std::string&)>& item) {
  const std::string member = indent + "  ";
  std::string out;
  for_each_used_slot(front, size, read, [&](std::int64_t i, const hash_slot& slot) {
    out.clear();
    out += indent;
    out += '{';
    object_text entry(out, member);
    entry.number("\"slot\": ", i);
    entry.number("\"record_type\": ", slot.record_type);
    entry.number("\"check\": ", slot.check);
    entry.number("\"record\": ", slot.record_number);
    out += '\n';
    out += indent;
    out += '}';
    item(out);
  });
}

}  // namespace kesta::dbtool
