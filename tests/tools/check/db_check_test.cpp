// The integrity check: clean files, one damaged file per kind of problem,
// foreign files, and the program's output and statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_report.h"
#include "check/db_check.h"
#include "dump/db_dump.h"
#include "support/db_fixture.h"
#include "read/db_layout.h"
#include "read/record_walk.h"
#include "format/header_order.h"
#include "format/key_hash.h"

namespace {

using namespace kesta_test;
using kesta::dbtool::check_database;
using kesta::dbtool::check_summary;
using kesta::dbtool::db_layout;
using kesta::dbtool::problem;

// Two keyed record types and one without a key, records over two extents, a
// free chain 3 -> 6, a link, a protected field and a field index.
const char* const base_source = R"({
  "header": {"hash_slots": 31},
  "record_types": [
    {"name": "CUST", "text": "Customers", "key_field": "CUSTNO", "per_extent": 4, "records": [
      {"fields": {"CUSTNO": "C001", "CITY": "Lisbon", "BALANCE": 1200}},
      {"fields": {"CUSTNO": "C002", "CITY": "Oslo", "BALANCE": -50}},
      {"free": true},
      {"fields": {"CUSTNO": "C004", "CITY": "Rome"}},
      {"fields": {"CUSTNO": "C005", "CITY": "Bern"}},
      {"free": true}
    ]},
    {"name": "ORDER", "text": "Orders", "key_field": "ORDERNO", "records": [
      {"fields": {"ORDERNO": "O1", "QTY": 3}}
    ]},
    {"name": "NOTE", "records": [{"fields": {"BODY": "x"}}]}
  ],
  "fields": [
    {"name": "CUSTNO", "record_type": "CUST", "type": 5, "length": 4},
    {"name": "CITY", "record_type": "CUST", "type": 5, "length": 20},
    {"name": "BALANCE", "record_type": "CUST", "type": 4},
    {"name": "ORDERNO", "record_type": "ORDER", "type": 5, "length": 2},
    {"name": "QTY", "record_type": "ORDER", "type": 1},
    {"name": "BODY", "record_type": "NOTE", "type": 5, "length": 10}
  ],
  "links": [{"type_a": "CUST", "type_b": "ORDER"}],
  "upasswd": [{"field": 3, "password": "secret"}],
  "field_idx": {"descriptors": [0, 2], "btmapp": [0]}
})";

// Gathers the problems in the order check_database reports them, so a test can compare the whole
// list. The summary comes back through the pointer only when the caller passes one.
std::vector<problem> check(const fs::path& file, check_summary* summary = nullptr) {
  std::vector<problem> found;
  check_summary s = check_database(file.string(), [&](const problem& p) { found.push_back(p); });
  if (summary) *summary = s;
  return found;
}

// Text for failure messages: a list of two problems reads "kind (message) kind (message)", an
// empty list reads "none".
std::string kinds_of(const std::vector<problem>& found) {
  std::string kinds;
  for (const problem& p : found) kinds += (kinds.empty() ? "" : " ") + p.kind + " (" + p.message + ")";
  return kinds.empty() ? "none" : kinds;
}

// Only for a file that is still sound: the layout reader's problems are turned into test failures
// here, so call it before damage is written to disk.
db_layout layout_of(const fs::path& file) {
  kesta::dbtool::db_file db;
  std::string reason;
  EXPECT_TRUE(db.open(file.string(), reason)) << reason;
  return kesta::dbtool::read_layout(db, [](const problem& p) { ADD_FAILURE() << p.message; });
}

// A built file, open to damage: its bytes, its layout and its folder.
struct image {
  // The folder holds file.db and the companions upasswd and field.idx. Patches change those
  // companions directly on disk, while file.db changes only when a test writes the bytes back.
  fs::path dir;
  std::vector<std::uint8_t> bytes;
  // Read once from the undamaged file and not updated by patches. The position helpers below
  // therefore still point at the original places after a patch has changed the header or the
  // schema.
  db_layout l;

  // Copies through memcpy because a position need not be aligned for the type, and stores the
  // value in the byte order of the host. There is no bounds check: the position must lie inside
  // the bytes.
  void put16(std::int64_t at, std::int16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
  void put32(std::int64_t at, std::int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
  std::int32_t get32(std::int64_t at) const { return kesta::get_int32(bytes.data() + at); }

  // Record types and records both count from 1, so record(3, 1) is the one NOTE record of
  // base_source.
  std::int64_t record(int r, std::int64_t n) const { return kesta::dbtool::record_position(l, r, n); }
  // HTLSTRT counts 16-bit words, hence the factor 2; writing it as 2LL makes the multiplication 64
  // bits wide. Slots count from 0.
  std::int64_t slot_at(std::int64_t i) const { return 2LL * l.h.HTLSTRT + kesta::SLOT_SIZE * i; }
  std::int64_t slots() const { return l.h.HTLTH; }
  // A slot is empty when its record number is 0; a deleted slot holds -1 and so does not count as
  // empty. The index wraps in both directions: with 31 slots, 33 means slot 2 and -1 means slot
  // 30.
  bool empty(std::int64_t i) const { return get32(slot_at((i % slots() + slots()) % slots()) + 2) == 0; }
  // The slot that names record n of type r.
  std::int64_t slot_of(int r, std::int64_t n) const {
    // Looks through the table by content, not by hashing a key, so it also finds a slot that a
    // search would not reach. Byte 0 of a slot is the record type and bytes 2 to 5 the record
    // number; the first match wins.
    for (std::int64_t i = 0; i < slots(); ++i)
      if (bytes[static_cast<std::size_t>(slot_at(i))] == r && get32(slot_at(i) + 2) == n) return i;
    // The failure is recorded, but the caller goes on with slot 0, so later mismatches of the same
    // row may stem from this one.
    ADD_FAILURE() << "no slot names record " << n << " of type " << r;
    return 0;
  }
  // Starts at the slot after i and wraps at the table end; i itself is looked at last, when j
  // reaches slots(). With 31 slots, i = 29 and slots 30 and 0 taken, the answer is 1. A table
  // without an empty slot gives -1, which callers do not test for.
  std::int64_t first_empty_after(std::int64_t i) const {
    for (std::int64_t j = 1; j <= slots(); ++j)
      if (empty(i + j)) return (i + j) % slots();
    return -1;
  }
  // Takes over type, check byte and record number together. Patches that then change just the
  // number keep a check byte that fits the copied key.
  void copy_slot(std::int64_t from, std::int64_t to) {
    std::memcpy(bytes.data() + slot_at(to), bytes.data() + slot_at(from), kesta::SLOT_SIZE);
  }
  std::int64_t descriptor(int r) const { return kesta::descriptor_position(r); }
  // Fields are numbered from 1 through all record types in source order: in base_source 3 is
  // BALANCE, 5 is QTY and 6 is BODY.
  std::int64_t field_entry(int f) const {
    return kesta::field_table_position(l.h.NREC, l.h.NLINK) + kesta::FIELD_ENTRY_SIZE * f;
  }
  std::int64_t link_entry(int i) const { return kesta::link_table_position(l.h.NREC) + kesta::LINK_ENTRY_SIZE * i; }
  // One word per record type, indexed by the type's number; the word at index 0 has its place too,
  // so type 2 lies 4 bytes after the start.
  std::int64_t key_entry(int r) const { return kesta::schema_start(l.h.NREC) + 2 * r; }
  // The record lengths follow the key words, of which there are NREC + 1. With NREC 3 they begin 8
  // bytes after the schema start, and the word of type 3 lies at 8 + 6 = 14.
  std::int64_t length_entry(int r) const { return kesta::schema_start(l.h.NREC) + 2 * (l.h.NREC + 1) + 2 * r; }
};

// Builds the file, then reads its bytes and its layout back from disk, so positions come from the
// real file and not from assumptions about the builder.
image built(const fs::path& dir, const char* source) {
  build_db(dir / "file.db", source);
  image im{dir, read_bytes(dir / "file.db"), layout_of(dir / "file.db")};
  return im;
}

// The expected place of a problem in a companion file, which is named by its bare file name.
problem at(const char* file, std::int64_t offset) {
  problem p;
  p.file = file;
  p.offset = offset;
  return p;
}
// The expected place in the database file itself. The file, slot, field, link and extent members
// keep their defaults unless a patch sets them, and the test compares those too, so a check that
// fills in one too many fails.
problem at(std::int64_t offset, int record_type = 0, std::int64_t record = 0) {
  problem p;
  p.offset = offset;
  p.record_type = record_type;
  p.record = record;
  return p;
}

// One row of the table: what to break and what the check must then say. A kind may have several
// rows, each with its own way of causing it.
struct damage {
  const char* kind;
  // Damages the image (and the companions in its folder) and gives where the
  // problem must be named.
  std::function<problem(image&)> patch;
  // Has a default so that a row without follow-on problems can leave it out. Follow-on problems
  // are compared by kind and number only, not by place.
  std::vector<const char*> also = {};   // what follows from it, named too (a kind as often as listed)
};

// Each patch gets a freshly built image of base_source. It must cause its own kind exactly once
// and nothing beyond the kinds in its also list, so many patches take extra steps to avoid side
// effects.
const damage damages[] = {
    {"header-short", [](image& im) { im.bytes.resize(100); return at(0); }},
    {"nrec-range", [](image& im) { im.put16(kesta::HDR_NREC, -1); return at(kesta::HDR_NREC); }},
    {"hash-geometry", [](image& im) {
       // A slot takes 3 words, so the 31 slots span 93 words between HTLSTRT and HTLEND. A count
       // of 32 would need 96, and the header contradicts itself.
       im.put32(kesta::HDR_HTLTH, im.l.h.HTLTH + 1);
       return at(kesta::HDR_HTLTH);
     }},
    {"count-range", [](image& im) { im.put16(kesta::HDR_NLINK, -2); return at(kesta::HDR_NLINK); }},
    {"schema-too-large", [](image& im) { im.put16(kesta::HDR_NFLD, 3000); return at(kesta::HDR_NFLD); }},
    {"schema-past-end", [](image& im) {
       // Cuts the file exactly where the string blocks would begin; the place reported is the old
       // position y, which is now the file's end.
       im.bytes.resize(static_cast<std::size_t>(im.l.y));
       return at(im.l.y);
     }},
    {"names-size", [](image& im) { im.put16(im.l.x, 1); return at(im.l.x); }},
    {"string-blocks", [](image& im) {
       // The record names begin after the two size words and the first string block. Only the last
       // byte of the names is overwritten, yet the problem is named at the start of the block.
       std::int64_t names = im.l.y + 4 + im.l.strings_size;
       im.bytes[static_cast<std::size_t>(names + im.l.record_names_size - 1)] = 'X';
       return at(names);
     }},
    {"texts-into-hash", [](image& im) {
       // The size is chosen so that y + 4 + strings_size + size comes to 2 * HTLSTRT + 2: the
       // texts then run one word into the hash table. The problem is named at the table's first
       // byte, not at the size word that was changed.
       im.put16(im.l.y + 2, static_cast<std::int16_t>(2 * im.l.h.HTLSTRT - im.l.y - 4 - im.l.strings_size + 2));
       return at(2LL * im.l.h.HTLSTRT);
     }},
    {"record-length", [](image& im) { im.put16(im.length_entry(3), 2); return at(im.length_entry(3), 3); }},
    {"field-record-type", [](image& im) {
       // base_source has 3 record types, so 9 names none. The expected problem carries the field
       // but no record type.
       im.put16(im.field_entry(6) + kesta::FLD_RECORD_TYPE, 9);
       problem p = at(im.field_entry(6) + kesta::FLD_RECORD_TYPE);
       p.field = 6;
       return p;
     }},
    {"type-code", [](image& im) {
       im.put16(im.field_entry(6) + kesta::FLD_TYPE, 42);
       problem p = at(im.field_entry(6) + kesta::FLD_TYPE, 3);
       p.field = 6;
       return p;
     }},
    {"field-length", [](image& im) {
       im.put16(im.field_entry(6) + kesta::FLD_LENGTH, 0);
       problem p = at(im.field_entry(6) + kesta::FLD_LENGTH, 3);
       p.field = 6;
       return p;
     }},
    {"field-outside", [](image& im) {
       im.put16(im.field_entry(6) + kesta::FLD_OFFSET, 200);
       problem p = at(im.field_entry(6) + kesta::FLD_OFFSET, 3);
       p.field = 6;
       return p;
     }},
    {"key-field", [](image& im) {
       im.put16(im.key_entry(2), 5);   // QTY lies at word 4
       problem p = at(im.key_entry(2), 2);
       p.field = 5;
       return p;
     }},
    {"link-type", [](image& im) {
       // Only types 1 to 3 exist. Side A of the link stays valid, so just side B is named.
       im.put16(im.link_entry(1) + kesta::LNK_TYPE_B, 7);
       problem p = at(im.link_entry(1) + kesta::LNK_TYPE_B);
       p.link = 1;
       return p;
     }},
    {"link-outside", [](image& im) {
       // Word 300 lies far beyond a CUST record; the problem carries the type whose record is too
       // short for it, here type 1 on side A.
       im.put16(im.link_entry(1) + kesta::LNK_OFFSET_A, 300);
       problem p = at(im.link_entry(1) + kesta::LNK_OFFSET_A, 1);
       p.link = 1;
       return p;
     }},
    {"field-overlap", [](image& im) {
       im.put16(im.field_entry(3) + kesta::FLD_OFFSET, 14);   // BALANCE onto the last word of CITY (5 to 14)
       problem p = at(im.field_entry(3) + kesta::FLD_OFFSET, 1);
       p.field = 3;
       return p;
     }},
    {"link-outside", [](image& im) {
       // Entry 0 too: byteflip converts its link values like any other's.
       im.put16(im.link_entry(0) + kesta::LNK_TYPE_B, 2);
       // Side A of entry 0 keeps record type 0 and is passed over; only side B, now naming ORDER,
       // is held against the record length.
       im.put16(im.link_entry(0) + kesta::LNK_OFFSET_B, 31);
       problem p = at(im.link_entry(0) + kesta::LNK_OFFSET_B, 2);
       p.link = 0;
       return p;
     }},
    {"name-duplicate", [](image& im) {
       // QTY renamed ORDERNO: the field of the same type named first hides it.
       std::int64_t name = kesta::field_names_position(im.l.x) + kesta::FIELD_NAME_WIDTH * 4;
       std::memcpy(im.bytes.data() + name, "ORDERNO", 7);
       problem p = at(name, 2);
       p.field = 5;
       return p;
     }, {"names-size"}},
    {"per-extent", [](image& im) {
       im.put32(im.descriptor(2) + kesta::DESC_PER_EXTENT, 0);
       return at(im.descriptor(2) + kesta::DESC_PER_EXTENT, 2);
     }},
    {"next-record", [](image& im) {
       // NOTE has one record, so its next record number cannot be 0.
       im.put32(im.descriptor(3) + kesta::DESC_NEXT_RECORD, 0);
       return at(im.descriptor(3) + kesta::DESC_NEXT_RECORD, 3);
     }},
    {"extent-missing", [](image& im) {
       // Each extent start takes 4 bytes and extents count from 0, so + 4 is extent 1. CUST needs
       // it: with 4 records per extent, records 5 and 6 lie there.
       im.put32(im.descriptor(1) + kesta::DESC_EXTENT_START + 4, 0);
       problem p = at(im.descriptor(1) + kesta::DESC_EXTENT_START + 4, 1);
       p.extent = 1;
       return p;
     }},
    {"extent-volume", [](image& im) {
       // Volume numbers take one byte per extent, so + 1 is again extent 1.
       im.bytes[static_cast<std::size_t>(im.descriptor(1) + kesta::DESC_EXTENT_VOLUME + 1)] = 3;
       problem p = at(im.descriptor(1) + kesta::DESC_EXTENT_VOLUME + 1, 1);
       p.extent = 1;
       return p;
     }},
    {"extent-place", [](image& im) {
       // Extent starts are numbers of 512-byte blocks, so 1 would put the extent at byte 512 of
       // the file.
       im.put32(im.descriptor(1) + kesta::DESC_EXTENT_START + 4, 1);
       problem p = at(im.descriptor(1) + kesta::DESC_EXTENT_START + 4, 1);
       p.extent = 1;
       return p;
     }},
    {"extent-overlap", [](image& im) {
       // ORDER's extent now starts at the same block as CUST's first. The overlap is named once,
       // at the extent of the higher record type.
       im.put32(im.descriptor(2) + kesta::DESC_EXTENT_START, im.l.descriptors[1].extent_start[0]);
       problem p = at(im.descriptor(2) + kesta::DESC_EXTENT_START, 2);
       p.extent = 0;
       return p;
     }},
    {"extent-past-end", [](image& im) {
       // Leaves the type word of NOTE's record and cuts the rest. Because that extent comes last
       // in the file, the others stay whole and a single problem results.
       im.bytes.resize(static_cast<std::size_t>(im.record(3, 1) + 2));   // NOTE's extent is the last
       problem p = at(im.descriptor(3) + kesta::DESC_EXTENT_START, 3);
       p.extent = 0;
       return p;
     }},
    {"hash-past-end", [](image& im) {
       // Everything behind the first slot goes, the records included. The four follow-on problems
       // are the extents of the file: two of CUST, one of ORDER and one of NOTE.
       im.bytes.resize(static_cast<std::size_t>(im.slot_at(1)));   // one slot of the table is left
       return at(im.slot_at(0));
     }, {"extent-past-end", "extent-past-end", "extent-past-end", "extent-past-end"}},   // every extent is gone too
    {"hash-full", [](image& im) {
       // Turns the 26 empty slots into deleted ones and leaves the 5 used ones alone. The entries
       // stay right, but no empty slot is left to end a search for a missing key.
       for (std::int64_t i = 0; i < im.slots(); ++i)
         if (im.empty(i)) im.put32(im.slot_at(i) + 2, -1);
       return at(im.slot_at(0));
     }},
    {"slot-record", [](image& im) {
       // The bad entry goes into an empty slot while the real entry of the ORDER record stays.
       // Changing the real one instead would also leave its record without a slot and add a second
       // problem.
       std::int64_t i = im.first_empty_after(0);
       im.copy_slot(im.slot_of(2, 1), i);
       im.put32(im.slot_at(i) + 2, 9);
       problem p = at(im.slot_at(i), 2, 9);
       p.slot = i;
       return p;
     }},
    {"slot-record-type", [](image& im) {
       std::int64_t i = im.first_empty_after(0);
       im.copy_slot(im.slot_of(2, 1), i);
       im.bytes[static_cast<std::size_t>(im.slot_at(i))] = 3;   // NOTE has no key
       problem p = at(im.slot_at(i), 3, 1);
       p.slot = i;
       return p;
     }},
    {"slot-free", [](image& im) {
       // Record 3 of CUST is on the free chain, so a slot must not name it. The real entry of
       // record 1 is untouched, which keeps this to one problem.
       std::int64_t i = im.first_empty_after(0);
       im.copy_slot(im.slot_of(1, 1), i);
       im.put32(im.slot_at(i) + 2, 3);
       problem p = at(im.slot_at(i), 1, 3);
       p.slot = i;
       return p;
     }},
    {"slot-duplicate", [](image& im) {
       // The copy goes into the next empty slot after the original, where a search along the same
       // path still gets to it. Of the two, the later slot is the one named.
       std::int64_t from = im.slot_of(1, 1);
       std::int64_t i = im.first_empty_after(from);
       im.copy_slot(from, i);
       problem p = at(im.slot_at(i), 1, 1);
       p.slot = i;
       return p;
     }},
    {"slot-check", [](image& im) {
       std::int64_t i = im.slot_of(1, 2);
       // Flipping one bit is sure to change the byte, whereas a fixed value could happen to be the
       // right one. Type and record number stay, so the slot still names record 2.
       im.bytes[static_cast<std::size_t>(im.slot_at(i) + 1)] ^= 0x40;
       problem p = at(im.slot_at(i), 1, 2);
       p.slot = i;
       return p;
     }},
    {"slot-unreachable", [](image& im) {
       // Moved past an empty slot: the search stops before it.
       std::int64_t from = im.slot_of(2, 1);
       std::int64_t gap = im.first_empty_after(from);
       // gap is where a search gives up and to is the next empty slot behind it. If the entry sits
       // in slot 10 and slots 11 and 12 are empty, gap is 11 and to is 12.
       std::int64_t to = im.first_empty_after(gap);
       im.copy_slot(from, to);
       // Marked deleted and not empty, so that searches for other keys still pass over it. The
       // copy has to be made first, or it would carry the -1 along.
       im.put32(im.slot_at(from) + 2, -1);
       problem p = at(im.slot_at(to), 2, 1);
       p.slot = to;
       return p;
     }},
    {"key-duplicate", [](image& im) {
       // Record 2 takes the key of record 1 and is entered after it.
       std::memcpy(im.bytes.data() + im.record(1, 2) + 4, "C001", 4);
       std::int64_t old = im.slot_of(1, 2);
       // The old slot was placed and given its check byte for C002; left in use, it would bring
       // problems of its own now that the record holds C001.
       im.put32(im.slot_at(old) + 2, -1);
       std::int64_t to = im.first_empty_after(im.slot_of(1, 1));
       // The slot of record 1 is the source because its check byte already fits C001; only the
       // record number has to be changed to 2.
       im.copy_slot(im.slot_of(1, 1), to);
       im.put32(im.slot_at(to) + 2, 2);
       problem p = at(im.slot_at(to), 1, 2);
       p.slot = to;
       return p;
     }},
    {"record-unhashed", [](image& im) {
       // The record itself is untouched and in use, so the problem is named at the record and not
       // at a slot.
       im.put32(im.slot_at(im.slot_of(1, 2)) + 2, -1);
       return at(im.record(1, 2), 1, 2);
     }},
    {"record-type-word", [](image& im) { im.put16(im.record(1, 4), 2); return at(im.record(1, 4), 1, 4); }},
    {"record-past-next", [](image& im) { im.put16(im.record(1, 7), 1); return at(im.record(1, 7), 1, 7); }},
    {"record-past-next", [](image& im) {
       // At an extent boundary: record 9 is the first of extent 2, allocated past the next record.
       std::int64_t block = static_cast<std::int64_t>(im.bytes.size() + 511) / 512;
       // The file size is rounded up to a whole block so that the new extent overlaps nothing:
       // 5000 bytes give block 10, which is byte 5120. The + 8 is the start of extent 2, which
       // holds records 9 to 12.
       im.put32(im.descriptor(1) + kesta::DESC_EXTENT_START + 8, static_cast<std::int32_t>(block));
       // One zeroed block is added to make room; the type word below can only be written once the
       // bytes reach that far.
       im.bytes.resize(static_cast<std::size_t>(block + 1) * 512);
       im.put16(512 * block, 1);
       return at(512 * block, 1, 9);
     }},
    {"free-link", [](image& im) { im.put32(im.record(1, 3) + 2, 99); return at(im.record(1, 3) + 2, 1, 3); }},
    {"free-in-use", [](image& im) { im.put32(im.record(1, 3) + 2, 1); return at(im.record(1, 1), 1, 1); }},
    {"free-loop", [](image& im) { im.put32(im.record(1, 6) + 2, 3); return at(im.record(1, 3), 1, 3); }},
    {"upasswd-field", [](image& im) {
       std::string text = read_text(im.dir / "upasswd");
       // The field number takes the first 5 characters of an entry. 99 is beyond the 6 fields, and
       // the problem gives the entry's number, counted from 1, as its record.
       text.replace(0, 5, "   99");
       write_text(im.dir / "upasswd", text);
       problem p = at("upasswd", 0);
       p.record = 1;
       return p;
     }},
    {"upasswd-short", [](image& im) {
       // The builder wrote one entry of 51 bytes, so the 5 added characters begin an incomplete
       // second entry at byte 51.
       write_text(im.dir / "upasswd", read_text(im.dir / "upasswd") + "    1");
       return at("upasswd", 51);
     }},
    {"field-idx-short", [](image& im) {
       // The descriptor words begin at byte 12, so 6 bytes do not even hold what comes before
       // them.
       fs::resize_file(im.dir / "field.idx", 6);
       return at("field.idx", 0);
     }},
    {"field-idx-count", [](image& im) {
       patch_int16(im.dir / "field.idx", 2, -1);
       return at("field.idx", 2);
     }},
    {"field-idx-map", [](image& im) {
       // The words from byte 12 on are descriptor words 0 and 1 at 12 and 14, then btmapp[0] at 16
       // and btmapp[1] at 18.
       patch_int16(im.dir / "field.idx", 12 + 2 * 3, 5);   // btmapp[1], past the 2 descriptor words
       return at("field.idx", 18);
     }},
    {"field-idx-field", [](image& im) {
       // The sign does not belong to the field number: -9 refers to field 9, and there are 6.
       patch_int16(im.dir / "field.idx", 12 + 2, -9);   // descriptor word 1: field 9 of 6
       return at("field.idx", 14);
     }},
};

// Runs every row on its own folder, as some patches change the companion files and would otherwise
// affect the next row.
TEST(dbtool_check, each_damage_is_named_once_where_it_lies) {
  for (const damage& row : damages) {
    temp_dir dir;
    image im = built(dir.path(), base_source);
    // The patch has to come before write_bytes: most of its changes are made in im.bytes and reach
    // the disk only there.
    problem where = row.patch(im);
    write_bytes(dir / "file.db", im.bytes);
    std::vector<problem> found = check(dir / "file.db");

    auto hits = std::count_if(found.begin(), found.end(), [&](const problem& p) { return p.kind == row.kind; });
    EXPECT_EQ(hits, 1) << row.kind << ": found " << kinds_of(found);
    // Together with the count above, this proves that nothing unlisted was named: a row without an
    // also list must give exactly one problem.
    EXPECT_EQ(found.size(), 1 + row.also.size()) << row.kind << ": found " << kinds_of(found);
    // A kind listed several times must occur as often: extent-past-end stands four times in the
    // hash-past-end row, so four are expected. The string_view makes std::count compare the text
    // and not the pointers.
    for (const char* also : row.also)
      EXPECT_EQ(std::count_if(found.begin(), found.end(), [&](const problem& p) { return p.kind == also; }),
                std::count(row.also.begin(), row.also.end(), std::string_view(also)))
          << row.kind << ": " << also << " not named as often as expected: " << kinds_of(found);
    // Only the problem of the row's own kind has its place compared; follow-on problems are passed
    // over.
    for (const problem& p : found) {
      if (p.kind != row.kind) continue;
      EXPECT_EQ(p.file, where.file) << row.kind;
      EXPECT_EQ(p.offset, where.offset) << row.kind << ": " << p.message;
      EXPECT_EQ(p.record_type, where.record_type) << row.kind << ": " << p.message;
      EXPECT_EQ(p.record, where.record) << row.kind << ": " << p.message;
      EXPECT_EQ(p.slot, where.slot) << row.kind;
      EXPECT_EQ(p.field, where.field) << row.kind;
      EXPECT_EQ(p.link, where.link) << row.kind;
      EXPECT_EQ(p.extent, where.extent) << row.kind;
      EXPECT_FALSE(p.message.empty()) << row.kind;
    }
  }
}

// Sources the builder writes as sound files, each showing a way of being right.
const char* const clean_sources[] = {
    base_source,
    "{}",
    R"({"record_types": [{"name": "EMPTY"}]})",
    // A small table: probes wrap at HTLEND and pass deleted slots; no check byte.
    R"({"header": {"hash_slots": 7},
        "record_types": [{"name": "K", "key_field": "ID", "per_extent": 2, "records": [
          {"fields": {"ID": "a"}}, {"fields": {"ID": "b"}, "deleted_before": 2},
          {"fields": {"ID": "c"}, "check": 0}, {"fields": {"ID": "d"}, "status": 32768}]}],
        "fields": [{"name": "ID", "record_type": "K", "type": 5, "length": 3}]})",
    // Every type code, a key of odd length, volume 0 counted from a base block.
    R"({"volumes": [{"number": 0, "base_block": 1}],
        "record_types": [{"name": "ALL", "key_field": "N1", "records": [
          {"fields": {"N1": 7, "N2": -70000, "N3": -32768, "N4": 5, "T": "odd", "B6": "0102", "N7": 9,
                      "B8": "ff", "H": "abcdef"}}]}],
        "fields": [{"name": "N1", "record_type": 1, "type": 1}, {"name": "N2", "record_type": 1, "type": 2},
                   {"name": "N3", "record_type": 1, "type": 3}, {"name": "N4", "record_type": 1, "type": 4},
                   {"name": "T", "record_type": 1, "type": 5, "length": 5}, {"name": "B6", "record_type": 1, "type": 6},
                   {"name": "N7", "record_type": 1, "type": 7}, {"name": "B8", "record_type": 1, "type": 8},
                   {"name": "H", "record_type": 1, "type": 100, "length": 3}]})",
    // Free records only, chained out of order.
    R"({"record_types": [{"name": "F", "records": [
          {"number": 2, "free": true, "next_free": 0}, {"number": 1, "free": true, "next_free": 2}],
          "free_head": 1}]})",
};

TEST(dbtool_check, clean_files_of_the_builder_have_no_problem) {
  // The sources carry no name of their own, so the index tells which one failed.
  int i = 0;
  for (const char* source : clean_sources) {
    temp_dir dir;
    build_db(dir / "file.db", source);
    check_summary summary;
    std::vector<problem> found = check(dir / "file.db", &summary);
    EXPECT_TRUE(found.empty()) << "source " << i << ": " << kinds_of(found);
    EXPECT_TRUE(summary.readable) << "source " << i;
    ++i;
  }
  // An empty list would also come from a check that looked at nothing, so the counts show that
  // base_source was really walked.
  temp_dir dir;
  build_db(dir / "file.db", base_source);
  check_summary summary;
  check(dir / "file.db", &summary);
  EXPECT_EQ(summary.record_types, 3);
  EXPECT_EQ(summary.fields, 6);
  // Four of CUST and one each of ORDER and NOTE; the two free CUST records are counted apart.
  EXPECT_EQ(summary.records_in_use, 6);
  EXPECT_EQ(summary.free_records, 2);
  // One fewer than the records in use, because NOTE has no key and its record gets no slot.
  EXPECT_EQ(summary.slots_used, 5);
}

// A file without links may say so with NLINK -1: its link table then takes
// no byte at all. Made from a built file by taking out link entry 0.
TEST(dbtool_check, nlink_minus_one_is_an_empty_link_table) {
  temp_dir dir;
  const std::string types = R"("record_types": [{"name": "K", "key_field": "ID", "records": [{"fields": {"ID": "a"}}]}],
      "fields": [{"name": "ID", "record_type": "K", "type": 5, "length": 2}])";
  build_db(dir / "file.db", "{" + types + "}");
  // Built once just to learn where the texts end; the second build then sets the start of the hash
  // table from it.
  std::int64_t texts_end = layout_of(dir / "file.db").texts_end;
  // Room for the 12 bytes after the texts, so that nothing behind them moves.
  build_db(dir / "file.db", R"({"header": {"htlstrt": )" + std::to_string((texts_end + 1) / 2 + 6) + "}, " + types + "}");
  auto bytes = read_bytes(dir / "file.db");
  db_layout l = layout_of(dir / "file.db");
  auto entry0 = bytes.begin() + kesta::link_table_position(l.h.NREC);
  // All bytes behind entry 0 move down by 12 here. The insertion below puts 12 zero bytes at the
  // new end of the texts, which returns the hash table and the records to their old places.
  bytes.erase(entry0, entry0 + kesta::LINK_ENTRY_SIZE);
  // Takes begin() afresh because erase has made the older iterators invalid. The texts now end one
  // entry size earlier, hence the subtraction.
  bytes.insert(bytes.begin() + (l.texts_end - kesta::LINK_ENTRY_SIZE), kesta::LINK_ENTRY_SIZE, 0);
  std::int16_t nlink = -1;
  // NLINK is the highest index, so the table has NLINK + 1 entries: -1 stands for none, matching
  // the bytes just taken out.
  std::memcpy(bytes.data() + kesta::HDR_NLINK, &nlink, 2);
  write_bytes(dir / "file.db", bytes);
  check_summary summary;
  std::vector<problem> found = check(dir / "file.db", &summary);
  EXPECT_TRUE(found.empty()) << kinds_of(found);
  EXPECT_EQ(summary.link_count, 0);
  EXPECT_EQ(summary.records_in_use, 1);
  EXPECT_EQ(summary.slots_used, 1);
}

// Entry 0 of the link table belongs to the table: a record type named there
// must hold its link values, and dump and create carry the entry.
TEST(dbtool_check, link_entry_0_is_checked_dumped_and_created) {
  // The record of A holds a single number, so a link value at word 31 lies outside it. Side B has
  // record type 0 and is not looked at.
  temp_dir dir;
  build_db(dir / "file.db", R"({"header": {"link0": {"type_a": 1, "offset_a": 31, "word4": 9}},
      "record_types": [{"name": "A", "records": [{"fields": {"N": 1}}]}],
      "fields": [{"name": "N", "record_type": "A", "type": 1}]})");
  std::vector<problem> found = check(dir / "file.db");
  // Must be an ASSERT: the next lines index found[0], which does not exist in an empty list.
  ASSERT_EQ(found.size(), 1u) << kinds_of(found);
  EXPECT_EQ(found[0].kind, "link-outside");
  EXPECT_EQ(found[0].link, 0);

  std::string dumped = kesta::dbtool::dump_database((dir / "file.db").string());
  EXPECT_EQ(nlohmann::json::parse(dumped)["header"]["link0"]["offset_a"], 31) << dumped;
  // The dump is taken from a file that has a problem: the odd entry must survive the way through
  // JSON and give the same bytes again.
  build_db(dir / "again.db", dumped);
  EXPECT_EQ(read_bytes(dir / "file.db"), read_bytes(dir / "again.db"));

  // An unused entry 0 (record type 0 on both sides) is no problem, and our own files have one.
  build_db(dir / "file.db", R"({"header": {"link0": {"offset_a": 31, "offset_b": 40}},
      "record_types": [{"name": "A"}]})");
  // The offsets are set, but with record type 0 on both sides they refer to no record and are
  // ignored.
  EXPECT_TRUE(check(dir / "file.db").empty());
  build_db(dir / "file.db", base_source);
  EXPECT_FALSE(nlohmann::json::parse(kesta::dbtool::dump_database((dir / "file.db").string()))["header"].contains("link0"));
}

// Two records per extent, records 1 to 3 in use, next record 3: record 3 is
// the first of extent 1, which no allocated record reaches.
TEST(dbtool_check, records_in_use_past_the_next_record_number_at_an_extent_boundary) {
  temp_dir dir;
  build_db(dir / "file.db", R"({"record_types": [{"name": "A", "per_extent": 2, "next_record": 3, "records": [
      {"fields": {"N": 1}}, {"fields": {"N": 2}}, {"fields": {"N": 3}}]}],
      "fields": [{"name": "N", "record_type": "A", "type": 1}]})");
  // Records 1 and 2 fill extent 0, so a walk that looks only at extents holding allocated records
  // would end before record 3.
  std::vector<problem> found = check(dir / "file.db");
  ASSERT_EQ(found.size(), 1u) << kinds_of(found);
  EXPECT_EQ(found[0].kind, "record-past-next");
  EXPECT_EQ(found[0].record, 3);
  EXPECT_EQ(found[0].offset, kesta::dbtool::record_position(layout_of(dir / "file.db"), 1, 3));
}

// A garbage table names every slot: the program stops naming at the limit
// and says how many more there were.
TEST(dbtool_check, program_names_at_most_max_problems) {
  temp_dir dir;
  build_db(dir / "file.db", R"({"header": {"hash_slots": 150},
      "record_types": [{"name": "K", "key_field": "ID"}],
      "fields": [{"name": "ID", "record_type": "K", "type": 5, "length": 2}]})");
  image im{dir.path(), read_bytes(dir / "file.db"), layout_of(dir / "file.db")};
  // The type has no records, so each of these slots names a missing record 7: 149 of 150 slots
  // give one problem each. The empty slot keeps the full-table problem from being added.
  for (std::int64_t i = 0; i + 1 < im.slots(); ++i) {   // one slot stays empty
    im.bytes[static_cast<std::size_t>(im.slot_at(i))] = 1;
    im.put32(im.slot_at(i) + 2, 7);
  }
  write_bytes(dir / "file.db", im.bytes);
  std::string file = (dir / "file.db").string();
  const std::string dbtool = std::string(DBTOOL) + " check ";
  struct row {
    std::string options;
    std::size_t named;
    const char* rest;   // the line that counts what is not named
  };
  // The limit is 100 by default and 0 means no limit. Of 149 problems, 100 named leave 49; 148
  // leave 1, which takes the singular; a limit of exactly 149 leaves nothing, so no such line
  // appears.
  for (const row& r : {row{"", 100, "49 more problems not shown (--max-problems 100)"},
                       row{"--max-problems 3 ", 3, "146 more problems not shown (--max-problems 3)"},
                       row{"--max-problems 148 ", 148, "1 more problem not shown (--max-problems 148)"},
                       row{"--max-problems 0 ", 149, nullptr}, row{"--max-problems 149 ", 149, nullptr}}) {
    child_result result = run_child(dbtool + r.options + file, dir.path());
    EXPECT_EQ(result.status, 1) << r.options;
    auto lines = read_lines(dir / "stdout");
    // One line per named problem, then the line on the rest if there is one, then the summary
    // line. The rest line therefore has index r.named.
    ASSERT_EQ(lines.size(), r.named + (r.rest ? 2 : 1)) << r.options;
    if (r.rest) {
      EXPECT_EQ(lines[r.named], file + ": " + r.rest) << r.options;
    }
    // The limit cuts only what is printed; the summary still counts all 149.
    EXPECT_EQ(lines.back().rfind(file + ": 149 problems found (", 0), 0u) << lines.back();

    child_result json = run_child(dbtool + "--json " + r.options + file, dir.path());
    auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["problems"].size(), r.named) << r.options;
    // Reads a missing member as 0, so the output may leave it out when everything was named.
    EXPECT_EQ(j.value("problems_not_shown", 0), 149 - static_cast<int>(r.named)) << r.options;
    EXPECT_EQ(j["summary"]["problems"], 149);
  }
  // A negative limit is a usage error with status 2, which keeps it apart from status 1 for
  // problems found.
  EXPECT_EQ(run_child(dbtool + "--max-problems -1 " + file, dir.path()).status, 2);
}

// The summary counts the links of the file: entries 1 to NLINK, and entry
// 0 when it names a record type (NLINK is the highest index, not a count).
TEST(dbtool_check, json_summary_counts_the_links) {
  temp_dir dir;
  const std::string types = R"("record_types": [{"name": "CUST"}, {"name": "ORDER"}],
      "fields": [{"name": "NO", "record_type": "CUST", "type": 5, "length": 6},
                 {"name": "QTY", "record_type": "ORDER", "type": 1}])";
  const std::string link = R"({"type_a": "CUST", "type_b": "ORDER"})";
  // The link total does not follow from NLINK alone: the last row has NLINK 0 but counts 1,
  // through entry 0.
  const struct {
    const char* why;
    std::string source;
    int count;
  } rows[] = {
      {"no link table at all", R"({"header": {"nlink": -1}, )" + types + "}", 0},
      {"entry 0 alone, unused", "{" + types + "}", 0},
      {"one link", "{" + types + R"(, "links": [)" + link + "]}", 1},
      {"two links", "{" + types + R"(, "links": [)" + link + ", " + link + "]}", 2},
      {"entry 0 naming types, NLINK 0",
       R"({"header": {"link0": {"type_a": 1, "type_b": 2, "offset_a": 20, "offset_b": 20}}, )" + types + "}", 1},
  };
  for (const auto& r : rows) {
    build_db(dir / "file.db", r.source);
    child_result result = run_child(std::string(DBTOOL) + " check --json " + (dir / "file.db").string(), dir.path());
    auto j = nlohmann::json::parse(result.out);
    EXPECT_EQ(j["summary"]["link_count"], r.count) << r.why << "\n" << result.out;
    // The count goes by link_count only; the summary must not have a member called links besides
    // it.
    EXPECT_FALSE(j["summary"].contains("links")) << r.why;
    fs::remove(dir / "file.db");
  }
}

TEST(dbtool_check, example_database_is_clean) {
  temp_dir dir;
  build_db(dir / "file.db", read_text(fs::path(KESTA_SOURCE_DIR) / "examples" / "file.json"));
  std::vector<problem> found = check(dir / "file.db");
  EXPECT_TRUE(found.empty()) << kinds_of(found);
}

// Every 16-bit word of the file with its bytes exchanged; or the halves of
// the header's 32-bit values exchanged.
void exchange_bytes(std::vector<std::uint8_t>& bytes) {
  // Stops before a lone last byte when the length is odd, leaving it as it is. A stored 05 00
  // becomes 00 05.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}
void exchange_header_halves(std::vector<std::uint8_t>& bytes) {
  // Goes through the header's 32-bit values only; the rest of the header and the file stay
  // unchanged. Bytes 01 02 03 04 become 03 04 01 02.
  for (int at = kesta::HDR_HTLSTRT; at < kesta::HDR_VALUES; at += 4) {
    std::swap(bytes[at], bytes[at + 2]);
    std::swap(bytes[at + 1], bytes[at + 3]);
  }
}

TEST(dbtool_check, foreign_files_are_named_so_and_byteflip_suggested) {
  struct row {
    const char* why;
    // A plain function pointer is enough since the lambdas capture nothing. In the row with both
    // exchanges, 01 02 03 04 first becomes 03 04 01 02 and then 04 03 02 01, the full reversal.
    void (*change)(std::vector<std::uint8_t>&);
    const char* words;
  };
  const row rows[] = {
      {"bytes", [](std::vector<std::uint8_t>& b) { exchange_bytes(b); }, "the bytes of every word"},
      {"words", [](std::vector<std::uint8_t>& b) { exchange_header_halves(b); }, "the halves of every 32-bit value"},
      {"both", [](std::vector<std::uint8_t>& b) { exchange_header_halves(b); exchange_bytes(b); }, "both"},
  };
  for (const row& r : rows) {
    temp_dir dir;
    build_db(dir / "file.db", base_source);
    auto bytes = read_bytes(dir / "file.db");
    r.change(bytes);
    write_bytes(dir / "file.db", bytes);
    std::vector<problem> found = check(dir / "file.db");
    // One problem and no more: once the order is found to be foreign, the check must not go on to
    // report the misread values as damage.
    ASSERT_EQ(found.size(), 1u) << r.why << ": " << kinds_of(found);
    EXPECT_EQ(found[0].kind, "foreign-order") << r.why;
    EXPECT_NE(found[0].message.find(r.words), std::string::npos) << r.why << ": " << found[0].message;
    EXPECT_NE(found[0].message.find("byteflip"), std::string::npos) << r.why;
  }
}

TEST(dbtool_check, header_order_follows_the_conversion_test) {
  std::uint8_t header[kesta::HEADER_SIZE] = {};
  auto put32 = [&](int at, std::int32_t v) { std::memcpy(header + at, &v, 4); };
  // A consistent geometry: 64 slots of 3 words reach from 400 to 592, and SDAREA at 768 lies 176
  // behind that. NREC stays 0 from the initializer and counts as valid.
  put32(kesta::HDR_HTLSTRT, 400);
  put32(kesta::HDR_HTLEND, 400 + 3 * 64);
  put32(kesta::HDR_HTLTH, 64);
  put32(kesta::HDR_SDAREA, 768);
  kesta::header_order o = kesta::header_order_of(header);
  EXPECT_FALSE(o.bytes || o.words || o.nrec_invalid || o.geometry_invalid);
  std::int16_t nrec = 0x0500;   // 1280 as stored: 5 with its bytes exchanged
  std::memcpy(header + kesta::HDR_NREC, &nrec, 2);
  o = kesta::header_order_of(header);
  EXPECT_TRUE(o.bytes);
  EXPECT_TRUE(o.geometry_invalid);   // the geometry was not exchanged with it
  // Put right again, so that what follows depends on SDAREA alone.
  nrec = 5;
  std::memcpy(header + kesta::HDR_NREC, &nrec, 2);
  put32(kesta::HDR_SDAREA, 400 + 3 * 64);   // SDAREA at HTLEND
  EXPECT_TRUE(kesta::header_order_of(header).geometry_invalid);
  // SDAREA must lie 1 to 512 behind HTLEND: with HTLEND 592, both 592 and 1105 are refused, while
  // 1104 is the last value accepted.
  put32(kesta::HDR_SDAREA, 400 + 3 * 64 + 513);
  EXPECT_TRUE(kesta::header_order_of(header).geometry_invalid);
  put32(kesta::HDR_SDAREA, 400 + 3 * 64 + 512);
  EXPECT_FALSE(kesta::header_order_of(header).geometry_invalid);
}

TEST(dbtool_check, files_that_cannot_be_read_are_not_checked) {
  temp_dir dir;
  check_summary summary;
  EXPECT_TRUE(check(dir.path(), &summary).empty());
  EXPECT_FALSE(summary.readable);
  EXPECT_EQ(summary.reason, "is a directory");
  // The same summary is used again; check assigns it as a whole, so nothing of the directory's
  // result is left in it.
  check(dir / "missing.db", &summary);
  EXPECT_FALSE(summary.readable);
}

// Damage in every byte of the front of the file, numbers anywhere, and cuts:
// the check ends with problems named, never a crash or a hang.
TEST(dbtool_check, any_damage_of_the_front_is_survived) {
  temp_dir dir;
  build_db(dir / "file.db", base_source);
  const auto clean = read_bytes(dir / "file.db");
  std::size_t front = static_cast<std::size_t>(layout_of(dir / "file.db").texts_end);
  for (std::size_t i = 0; i < front; ++i) {
    for (std::uint8_t value : {std::uint8_t{0xFF}, std::uint8_t{0x80}, std::uint8_t{0x01}}) {
      // Starts from the undamaged bytes each time, so every file differs from the sound one in a
      // single byte at most.
      auto bytes = clean;
      bytes[i] = value;
      write_bytes(dir / "file.db", bytes);
      check_summary summary;
      check(dir / "file.db", &summary);
      // Asks only that the check ran to its end. Problems cannot be demanded, since the value may
      // equal the byte already there or change something that does not matter.
      ASSERT_TRUE(summary.readable) << "byte " << i;
    }
  }
  // Numbers that count and place things, anywhere in the file.
  std::mt19937 random(13);
  const std::int32_t values[] = {0, 1, -1, 2, 3, 255, 256, 32767, -32768, 65535, 0x7FFFFFFF, INT32_MIN};
  for (int round = 0; round < 3000; ++round) {
    auto bytes = clean;
    for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
      // Leaves room for a write of 4 bytes at the highest position that can be drawn.
      std::size_t at = random() % (bytes.size() - 4);
      std::int32_t v = values[random() % std::size(values)];
      std::memcpy(bytes.data() + at, &v, random() % 2 ? 2 : 4);
    }
    write_bytes(dir / "file.db", bytes);
    check_summary summary;
    check(dir / "file.db", &summary);
    ASSERT_TRUE(summary.readable) << "round " << round;
  }
  // Past the last allocated record the file may end anywhere.
  image im = built(dir.path(), base_source);
  // Record lengths count words, hence the factor 2. NOTE's extent is the last of the file, so its
  // record ends the part that must be present.
  auto last_record_end = static_cast<std::size_t>(im.record(3, 1) + 2 * im.l.record_length[3]);
  // The odd step makes the cuts fall at even and odd bytes, within words as well as between them.
  // Every cut takes away some allocated byte, so here a problem is required.
  for (std::size_t size = 0; size < last_record_end; size += 7) {
    write_bytes(dir / "file.db", std::vector<std::uint8_t>(clean.begin(), clean.begin() + static_cast<long>(size)));
    check_summary summary;
    std::vector<problem> found = check(dir / "file.db", &summary);
    EXPECT_FALSE(found.empty()) << "cut at " << size;
  }
}

// The records hash slots name are read in windows, and their descriptions
// kept by place or by rank; with windows of one record or a few, either
// way, the findings must be those of one read: same problems, same places,
// same order.
TEST(dbtool_check, findings_do_not_depend_on_how_the_named_records_are_read) {
  std::set<std::string> kinds;
  // Compares the printed lines, which covers message, place and order at once, and gathers the
  // kinds seen along the way.
  auto lines = [&](const fs::path& file, const kesta::dbtool::check_reads& reads) {
    std::vector<std::string> out;
    check_database(file.string(), [&](const problem& p) {
      out.push_back(kesta::dbtool::problem_line(file.string(), p));
      kinds.insert(p.kind);
    }, reads);
    return out;
  };
  // The default reading is the reference; it is compared with four window sizes, each with the
  // descriptions kept by place and by rank, eight runs in all. The smallest window is a single
  // byte.
  auto same_for_any_batch = [&](const fs::path& file, const std::string& what) {
    std::vector<std::string> whole = lines(file, {});
    for (bool by_rank : {false, true})
      for (std::size_t window : {std::size_t{1}, std::size_t{40}, std::size_t{100}, kesta::dbtool::CHECK_READ_WINDOW})
        EXPECT_EQ(lines(file, {window, by_rank}), whole)
            << what << ", windows of " << window << " bytes" << (by_rank ? ", by rank" : "");
  };
  temp_dir dir;
  for (const damage& row : damages) {
    image im = built(dir.path(), base_source);
    row.patch(im);
    write_bytes(dir / "file.db", im.bytes);
    same_for_any_batch(dir / "file.db", row.kind);
  }
  // Slots and records damaged together.
  image im = built(dir.path(), base_source);
  const auto table = static_cast<std::size_t>(im.slot_at(0));
  std::mt19937 random(29);
  const std::int32_t values[] = {0, 1, -1, 2, 3, 4, 5, 6, 257, 0x0101, 0x4301, 0x7FFFFFFF};
  // Forgets the kinds from the damage table, so that the last check of this test counts only what
  // the random rounds brought up.
  kinds.clear();
  for (int round = 0; round < 400; ++round) {
    auto bytes = im.bytes;
    for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) {
      switch (random() % 4) {
        case 0: {   // a number anywhere
          // Only positions from the hash table on: damage to the front could end the check before
          // slots and records are compared.
          std::size_t at = table + random() % (bytes.size() - table - 4);
          std::int32_t v = values[random() % std::size(values)];
          std::memcpy(bytes.data() + at, &v, random() % 2 ? 2 : 4);
          break;
        }
        case 1:     // a slot moved or entered twice
          std::memcpy(bytes.data() + im.slot_at(random() % im.slots()), bytes.data() + im.slot_at(random() % im.slots()),
                      kesta::SLOT_SIZE);
          break;
        case 2:     // a customer taking another's key
          // The numbers 1 to 6 include the free records 3 and 6. There the key bytes 4 to 7
          // overlap the free link in bytes 2 to 5, so this can damage the chain as well.
          std::memcpy(bytes.data() + im.record(1, 1 + random() % 6) + 4, bytes.data() + im.record(1, 1 + random() % 6) + 4, 4);
          break;
        default: {  // ... and entered after it, with its check byte
          std::int64_t a = 1 + random() % 6, b = 1 + random() % 6;
          std::memcpy(bytes.data() + im.record(1, b) + 4, bytes.data() + im.record(1, a) + 4, 4);
          std::int64_t from = 0;
          while (from < im.slots() && !(bytes[im.slot_at(from)] == 1 && kesta::get_int32(bytes.data() + im.slot_at(from) + 2) == a)) ++from;
          // Record a may have no slot, because it is free or its slot was overwritten earlier.
          // This leaves the switch only: the copied key stays, and the next change follows.
          if (from == im.slots()) break;
          // One to three slots further on, wrapping at the end: from slot 30 of 31, a step of 3
          // gives slot 2. The slot may be taken, in which case its entry is lost and further
          // problems arise.
          std::int64_t to = (from + 1 + random() % 3) % im.slots();
          std::memcpy(bytes.data() + im.slot_at(to), bytes.data() + im.slot_at(from), kesta::SLOT_SIZE);
          std::int32_t number = static_cast<std::int32_t>(b);
          // Changes the number after the copy, so the new slot names b but keeps the check byte
          // made for the key they now share.
          std::memcpy(bytes.data() + im.slot_at(to) + 2, &number, 4);
        }
      }
    }
    write_bytes(dir / "file.db", bytes);
    same_for_any_batch(dir / "file.db", "round " + std::to_string(round));
  }
  std::string seen;
  for (const std::string& kind : kinds) seen += kind + " ";
  // Guards the test itself: identical output proves little if these kinds do not occur. Changing
  // the seed, the values or the number of rounds may mean choosing them anew.
  for (const char* kind : {"slot-record", "slot-free", "slot-check", "slot-unreachable", "slot-duplicate",
                           "key-duplicate", "record-unhashed"})
    EXPECT_EQ(kinds.count(kind), 1u) << kind << " never came: " << seen;
}

// The program: lines with the place, a summary line, JSON, statuses.
TEST(dbtool_check, program_names_problems_and_ends_with_their_status) {
  temp_dir dir;
  const std::string dbtool = std::string(DBTOOL) + " check ";
  build_db(dir / "file.db", base_source);
  std::string file = (dir / "file.db").string();
  child_result clean = run_child(dbtool + file, dir.path());
  EXPECT_EQ(clean.status, 0);
  // Compared in full, since nothing in this summary line varies but the file name.
  EXPECT_EQ(clean.out, file + ": no problems found (3 record types, 6 fields, 6 records in use, 2 free records, "
                              "5 hash slots used, 0 deleted)\n");

  image im{dir.path(), read_bytes(dir / "file.db"), layout_of(dir / "file.db")};
  std::int64_t slot = im.slot_of(1, 2);
  im.bytes[static_cast<std::size_t>(im.slot_at(slot) + 1)] ^= 0x40;
  write_bytes(dir / "file.db", im.bytes);
  child_result damaged = run_child(dbtool + file, dir.path());
  EXPECT_EQ(damaged.status, 1);
  auto lines = read_lines(dir / "stdout");
  ASSERT_EQ(lines.size(), 2u) << damaged.out;
  // rfind with position 0 tests only whether the line begins with the text. The check byte values
  // that follow are left open.
  EXPECT_EQ(lines[0].rfind(file + ": byte " + std::to_string(im.slot_at(slot)) +
                               ": record type 1 (CUST), record 2, slot " + std::to_string(slot) +
                               ": has the check byte ", 0),
            0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind(file + ": 1 problem found (", 0), 0u) << lines[1];

  child_result json = run_child(dbtool + "--json " + file, dir.path());
  EXPECT_EQ(json.status, 1);
  auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["file"], file);
  ASSERT_EQ(j["problems"].size(), 1u);
  EXPECT_EQ(j["problems"][0]["kind"], "slot-check");
  EXPECT_EQ(j["problems"][0]["slot"], slot);
  EXPECT_EQ(j["problems"][0]["record_type_name"], "CUST");
  EXPECT_EQ(j["summary"]["problems"], 1);
  EXPECT_EQ(j["status"], 1);

  child_result missing = run_child(dbtool + (dir / "none.db").string(), dir.path());
  // Status 2 means the file could not be checked at all; the reason goes to standard error and
  // standard output stays empty.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  // Writes to /dev/full fail with "No space left on device". The shell is needed for the
  // redirection, and file.db is still the damaged one, so there are findings to lose.
  child_result full = run_child("sh -c " + shell_quoted(dbtool + file + " >/dev/full"), dir.path());
  EXPECT_EQ(full.status, 1) << "findings that were lost are a failure, not an unreadable file";
  EXPECT_EQ(full.err, "dbtool: cannot write standard output: No space left on device\n");
  child_result folder = run_child(dbtool + "--json " + dir.path().string(), dir.path());
  EXPECT_EQ(folder.status, 2);
  // With --json the reason is given as an error member of the output, so a reader of the JSON gets
  // an object for status 2 as well.
  EXPECT_EQ(nlohmann::json::parse(folder.out)["error"], "is a directory");
}

}  // namespace
