#include "damage_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chain_walk.h"
#include "core/reporting.h"
#include "exchange.h"
#include "format/layout.h"
#include "platform/host_handles.h"
#include "platform/host_names.h"
#include "record_changes.h"

namespace kesta {

namespace {

constexpr std::int64_t INT32_TOP = 0x7FFFFFFF;
constexpr long READ_WINDOW = 1L << 16;   // records of a chain close together in one read
constexpr long CLOSE_RECORDS = 4096;     // closer than this after the last read: a window
constexpr int RECORD_HEAD = 6;           // word 1 and the link

[[noreturn]] void damaged(const char* name, const std::string& what) {
  std::fprintf(stderr, "%s is damaged: %s.\n%s was not modified.\n", name, what.c_str(), name);
  terminate(1);
}

std::string type_label(int r) { return "record type " + std::to_string(r); }

// The first bytes of records, read through one window, numbers exchanged as
// the conversion leaves them.
class record_reader {
 public:
  record_reader(const char* name, int handle, const swab_flags& flags)
      : name_(name), handle_(handle), flags_(flags), bytes_(static_cast<std::size_t>(READ_WINDOW)) {}

  // Word 1 and the free-chain link of the record at byte `at`.
  void read(long long at, std::int16_t& word1, std::int32_t& link) {
    std::uint8_t head[RECORD_HEAD];
    bytes(at, head, sizeof head);
    if (flags_.bytes) exchange_bytes(head, head, sizeof head);
    word1 = get_int16(head);
    link = get_int32(head + 2);
    if (flags_.words) link = exchange_halves(link);
  }

 private:
  void bytes(long long at, std::uint8_t* out, int count) {
    if (at < start_ || at + count > start_ + valid_) {
      // A record just ahead of the last promises more of the chain close
      // by: a whole window. One far off costs only its own bytes.
      bool close = at >= start_ && at - (start_ + valid_) < CLOSE_RECORDS;
      start_ = at;
      long want = close ? READ_WINDOW : count;
      int got = host_read_at(handle_, bytes_.data(), static_cast<unsigned>(want), at);
      if (got < 0) {
        int cause = errno;
        std::fprintf(stderr, "Cannot read %s: %s\n", name_, std::strerror(cause));
        terminate(1);
      }
      valid_ = got;
    }
    // Placed inside the file by the caller: a short read is a file that shrank.
    if (at + count > start_ + valid_) damaged(name_, "it ended while it was read");
    std::memcpy(out, bytes_.data() + (at - start_), static_cast<std::size_t>(count));
  }

  const char* name_;
  int handle_;
  swab_flags flags_;
  std::vector<std::uint8_t> bytes_;
  long long start_ = 0, valid_ = 0;
};

// One record type as the conversion sees it.
struct type_view {
  int r = 0;
  record_descriptor d{};
  int length = 0;              // words
  std::int64_t records = 0;    // allocated: next record number - 1, at least 0
};

class checker {
 public:
  checker(const char* name, int handle, const schema_view& schema, const swab_flags& flags, long long size)
      : name_(name), handle_(handle), s_(schema), flags_(flags), size_(size), reader_(name, handle, flags) {
    base_ = s_.front.int32_at(HDR_VOLUMES + VOL_BASE_BLOCK);
  }

  type_view type(int r) const {
    type_view t;
    t.r = r;
    long d = descriptor_position(r);
    t.d.next_record = s_.front.int32_at(d + DESC_NEXT_RECORD);
    t.d.per_extent = s_.front.int32_at(d + DESC_PER_EXTENT);
    t.d.free_head = s_.front.int32_at(d + DESC_FREE_HEAD);
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      t.d.extent_start[k] = s_.front.int32_at(d + DESC_EXTENT_START + 4 * k);
      t.d.extent_volume[k] = s_.front.int8_at(d + DESC_EXTENT_VOLUME + k);
    }
    t.length = s_.front.int16_at(schema_start(s_.NREC) + 2L * (s_.NREC + 1) + 2L * r);
    t.records = std::max<std::int64_t>(0, static_cast<std::int64_t>(t.d.next_record) - 1);
    return t;
  }

  // Byte of record `n` of `t`, or why the record layer could not reach it
  // ("lies in extent 3, which is not allocated").
  bool place(const type_view& t, std::int64_t n, long long& byte, std::string& why) const {
    if (t.d.per_extent <= 0) {
      why = "lies where its descriptor gives " + std::to_string(t.d.per_extent) + " records per extent";
      return false;
    }
    std::int64_t k = (n - 1) / t.d.per_extent, s = (n - 1) % t.d.per_extent;
    if (k >= EXTENT_COUNT) {
      why = "lies past the type's ten extents of " + std::to_string(t.d.per_extent) + " records";
      return false;
    }
    if (t.d.extent_start[k] == 0) {
      why = "lies in extent " + std::to_string(k) + ", which is not allocated";
      return false;
    }
    if (t.d.extent_volume[k] != 0) {
      why = "lies in extent " + std::to_string(k) + " on volume " + std::to_string(t.d.extent_volume[k]) +
            ", and only volume 0, the file itself, can be reached";
      return false;
    }
    std::int64_t word = static_cast<std::int64_t>(BLOCK_WORDS) * (static_cast<std::int64_t>(base_) + t.d.extent_start[k]) +
                        s * t.length;
    if (word < 0 || word + t.length > INT32_TOP) {
      why = "would lie at word " + std::to_string(word) + ", where no record of a file can lie";
      return false;
    }
    byte = 2 * word;
    if (byte + 2LL * t.length > size_) {
      why = "ends at byte " + std::to_string(byte + 2LL * t.length) + ", past the end of the file (" +
            std::to_string(size_) + " bytes)";
      return false;
    }
    return true;
  }

  // Every allocated record of a type the conversion goes through, record
  // by record, is where the record layer can reach it: one check an extent.
  void records_reachable(const type_view& t) const {
    if (t.records == 0) return;
    if (t.length < 1) damage(type_label(t.r) + " has records of " + std::to_string(t.length) + " words");
    for (std::int64_t first = 1; first <= t.records; first += std::max<std::int64_t>(1, t.d.per_extent)) {
      long long byte = 0;
      std::string why;
      std::int64_t last = std::min<std::int64_t>(t.records, first + std::max<std::int64_t>(1, t.d.per_extent) - 1);
      if (!place(t, first, byte, why)) damage("record " + std::to_string(first) + " of " + type_label(t.r) + " " + why);
      if (!place(t, last, byte, why)) damage("record " + std::to_string(last) + " of " + type_label(t.r) + " " + why);
    }
  }

  // The fields and link values the conversion changes lie inside the record.
  void changes_fit(const type_view& t, const std::vector<record_change>& changes) const {
    if (t.records == 0) return;
    for (const record_change& c : changes) {
      if (change_fits(c, t.length)) continue;
      std::string what = c.field != 0 ? "field " + std::to_string(c.field)
                                      : "a link value of link entry " + std::to_string(c.link);
      damage(what + " of " + type_label(t.r) + " lies at words " + std::to_string(c.offset) + " to " +
             std::to_string(c.offset + c.words - 1) + ", outside its records of " + std::to_string(t.length) +
             " words");
    }
  }

  // The free chain ends, and every record on it is a free record of the
  // type, where the conversion can reach its link. Its records are kept in
  // `chains` while there is room for them.
  void free_chain(const type_view& t, free_chains& chains) {
    if (t.d.free_head == 0) return;
    const std::string chain = "the free chain of " + type_label(t.r);
    std::vector<std::int32_t> records;
    bool keeping = true;
    auto next = [&](std::int32_t v) -> std::int32_t {
      if (keeping && chains.records_kept() + records.size() < free_chains::RECORDS_KEPT) {
        records.push_back(v);
      } else if (keeping) {
        keeping = false;
        records = {};
      }
      if (v < 1 || v > t.records)
        damage(chain + " leads to record " + std::to_string(v) + ", and the type has records 1 to " +
               std::to_string(t.records));
      long long byte = 0;
      std::string why;
      if (!place(t, v, byte, why)) damage(chain + " leads to record " + std::to_string(v) + ", which " + why);
      if (t.length < REC_FREE_NEXT + 1)
        damage(chain + " leads to record " + std::to_string(v) + ", and records of " + std::to_string(t.length) +
               " words hold no link");
      std::int16_t word1 = 0;
      std::int32_t link = 0;
      reader_.read(byte, word1, link);
      if (word1 > 0) damage(chain + " leads to record " + std::to_string(v) + ", which is in use");
      return link;
    };
    chain_end end = walk_chain(t.d.free_head, t.records, next);
    if (end.how == chain_end::comes_back)
      damage(chain + " comes back to record " + std::to_string(end.met_twice));
    if (end.how == chain_end::too_long)
      damage(chain + " is longer than the type's " + std::to_string(t.records) + " records");
    if (keeping) chains.keep(t.r, std::move(records));
  }

  // Records the schema places in the hole that runs from the file's last
  // data to its end: such a file holds far less than its size says.
  void records_not_in_final_hole(const type_view& t) const {
    if (t.records == 0 || t.d.per_extent <= 0) return;
    // One look an extent, at most ten whatever the record count says.
    for (std::int64_t first = 1; first <= t.records && (first - 1) / t.d.per_extent < EXTENT_COUNT;
         first += t.d.per_extent) {
      long long byte = 0;
      std::string why;
      if (!place(t, first, byte, why)) continue;
      if (host_next_data(handle_, byte) != -1) continue;
      std::int64_t last = std::min<std::int64_t>(t.records, first + t.d.per_extent - 1);
      damage("records " + std::to_string(first) + " to " + std::to_string(last) + " of " + type_label(t.r) +
             " lie from byte " + std::to_string(byte) + " in a hole of the file, past the last data it holds");
    }
  }

  [[noreturn]] void damage(const std::string& what) const { damaged(name_, what); }

 private:
  const char* name_;
  int handle_;
  const schema_view& s_;
  swab_flags flags_;
  long long size_;
  record_reader reader_;
  std::int32_t base_ = 0;
};

std::vector<field_entry> field_table(const schema_view& s) {
  std::vector<field_entry> fields(static_cast<std::size_t>(s.NFLD) + 1);
  long at = field_table_position(s.NREC, s.NLINK);
  for (std::size_t f = 0; f < fields.size(); ++f) {
    long e = at + FIELD_ENTRY_SIZE * static_cast<long>(f);
    fields[f] = {s.front.int16_at(e + FLD_RECORD_TYPE), s.front.int16_at(e + FLD_OFFSET),
                 s.front.int16_at(e + FLD_LENGTH),      s.front.int16_at(e + FLD_TYPE),
                 s.front.int16_at(e + FLD_WORD8),       s.front.int16_at(e + FLD_WORD10)};
  }
  return fields;
}

std::vector<link_entry> link_table(const schema_view& s) {
  std::vector<link_entry> links(static_cast<std::size_t>(s.NLINK + 1));
  long at = link_table_position(s.NREC);
  for (std::size_t l = 0; l < links.size(); ++l) {
    long e = at + LINK_ENTRY_SIZE * static_cast<long>(l);
    links[l] = {s.front.int16_at(e + LNK_TYPE_A), s.front.int16_at(e + LNK_WORD2),    s.front.int16_at(e + LNK_WORD4),
                s.front.int16_at(e + LNK_TYPE_B), s.front.int16_at(e + LNK_OFFSET_A), s.front.int16_at(e + LNK_OFFSET_B)};
  }
  return links;
}

}  // namespace

free_chains refuse_damaged(const char* name, int handle, const schema_view& schema, const swab_flags& flags,
                           long long size) {
  free_chains chains;
  if (!schema.sound) damaged(name, schema.unsound);
  // A file too short for its tables is refused as such before this.
  if (!schema.has_tables) return chains;
  checker check(name, handle, schema, flags, size);
  if (flags.bytes && (schema.field_strings < 0 || schema.record_names < 0))
    check.damage("the lengths of its name blocks at byte " + std::to_string(schema.text_y) + " are " +
                 std::to_string(schema.field_strings) + " and " + std::to_string(schema.record_names));

  std::vector<field_entry> fields = field_table(schema);
  std::vector<link_entry> links = link_table(schema);
  for (int r = 1; r <= schema.NREC; ++r) {
    type_view t = check.type(r);
    check.records_not_in_final_hole(t);
    // In the conversion's order: the free chains in phase II, the records
    // in phase III.
    if (flags.words) check.free_chain(t, chains);
    std::vector<record_change> changes = changes_of(static_cast<std::int16_t>(r), flags, fields, links);
    if (!changes.empty()) {
      check.records_reachable(t);
      check.changes_fit(t, changes);
    }
  }
  return chains;
}

}  // namespace kesta
