// Round trips: a database written natively and in each foreign order by our
// builder, converted with the answer y, equals the native file in every byte
// the conversion converts; what it leaves alone is in exactly the form it
// describes for it.
#include <gtest/gtest.h>

#include <algorithm>

#include "byteflip_fixture.h"
#include "conversion_source.h"
#include "format/layout.h"

namespace kesta_test {
namespace {

using namespace kesta;

// The count is in bytes. With an odd count the last byte has no partner and stays where it is.
void exchange_pairs(std::vector<std::uint8_t>& b, long at, long count) {
  for (long i = 0; i + 1 < count; i += 2) std::swap(b[at + i], b[at + i + 1]);
}
// Swaps the two 16-bit halves of a 32-bit value and keeps the byte order inside each: a b c d
// becomes c d a b.
void exchange_halves(std::vector<std::uint8_t>& b, long at) {
  std::swap(b[at], b[at + 2]);
  std::swap(b[at + 1], b[at + 3]);
}

// Byte position of record `n` of type `r` in a native image.
long record_byte(const std::vector<std::uint8_t>& image, int r, int n) {
  db_header h{};
  read_header(image.data(), h);
  record_descriptor d{};
  read_descriptor_bytes(image.data() + descriptor_position(r), d);
  // Record lengths are the second array of the schema: the first, of NREC + 1 16-bit words, is
  // stepped over, and entry r is read from the next.
  long length = get_int16(image.data() + schema_start(h.NREC) + 2 * (h.NREC + 1) + 2 * r);
  // Record numbers start at 1. With 4 records an extent, record 7 gives k = 1 and s = 2, the third
  // record of the second extent.
  int k = (n - 1) / d.per_extent, s = (n - 1) % d.per_extent;
  // Blocks and lengths are counted in words, so the sum is doubled to give bytes. The base block
  // of volume 0 is used for whichever extent holds the record, so this serves only types whose
  // extents lie there.
  return 2L * (BLOCK_WORDS * (h.volumes[0].base_block + d.extent_start[k]) + s * length);
}

// The native file with the regions the conversion leaves alone in the form
// it leaves them in, for a file of the given flags; without `links`, the
// words that hold link values are bytes no field covers.
std::vector<std::uint8_t> expected_after(std::vector<std::uint8_t> b, bool bytes, bool words,
                                         bool links = true) {
  // The header is decoded into a copy before anything changes, so the loops below can go on using
  // its counts and addresses. Each exchange then puts a native region back into the foreign form,
  // which is how a region the conversion skips must look.
  db_header h{};
  read_header(b.data(), h);
  // Places first: the changes below reach the volume table they come from.
  std::vector<long> customers, orders;
  for (int n : {1, 2, 3, 5, 7}) customers.push_back(record_byte(b, CUST_TYPE, n));
  for (int n : {1, 2}) orders.push_back(record_byte(b, ORDER_TYPE, n));
  long off_chain = record_byte(b, CUST_TYPE, CUST_OFF_CHAIN);
  for (int i = 0; i < h.HTLTH; ++i) {
    long slot = 2L * slot_address(h.HTLSTRT, i);
    if (bytes) exchange_pairs(b, slot, 2);          // record type and check byte
    // The record number in a slot is expected with its halves still foreign but its bytes already
    // in order, so the two flags touch different parts of the slot.
    if (words) exchange_halves(b, slot + SLOT_RECORD);
  }
  for (int v = 0; v < VOLUME_COUNT; ++v) {
    long entry = HDR_VOLUMES + VOLUME_ENTRY_SIZE * v;
    // Only the lead and tail regions of an entry are put back. With words alone foreign, the
    // volume table is expected to equal the native one.
    if (bytes) exchange_pairs(b, entry + VOL_LEAD, VOL_LEAD_SIZE);
    if (bytes) exchange_pairs(b, entry + VOL_TAIL, VOL_TAIL_SIZE);
  }
  for (int r = 1; r <= h.NREC; ++r)
    if (bytes) exchange_pairs(b, descriptor_position(r) + DESC_EXTENT_VOLUME, EXTENT_COUNT);
  for (long at : customers) {
    if (bytes) {
      // Field offsets count words from 1, so offset 3 is byte 4 of the record.
      exchange_pairs(b, at + 2 * (CUST_RAW6 - 1), 8);
      exchange_pairs(b, at + 2 * (CUST_RAW8 - 1), 8);
      exchange_pairs(b, at + 2 * (CUST_HIDDEN - 1), 4);
      exchange_pairs(b, at + 2 * (CUST_SPARE - 1), 4);
      // Without a link table no field covers these bytes, so they keep their foreign byte order.
      // Their halves are not exchanged even when words is set, because uncovered bytes are not
      // known to be 32-bit values.
      if (!links) exchange_pairs(b, at + 2 * (CUST_LINK - 1), 12);
    }
  }
  for (long order : orders) {
    if (!links) {
      if (bytes) exchange_pairs(b, order + 2 * (ORDER_FIRST_LINK - 1), 36);
      continue;
    }
    long at = order + 2 * (ORDER_LINK_SAME_B - 1);
    // Three 32-bit link values in a row keep foreign halves, while the bytes within each half are
    // expected in native order.
    if (words)
      for (int i = 0; i < 3; ++i) exchange_halves(b, at + 4 * i);
  }
  // The next-free value of this one record also keeps its halves as they were, and its bytes are
  // expected converted.
  if (words) exchange_halves(b, off_chain + 2 * (REC_FREE_NEXT - 1));
  return b;
}

// First differing byte, for a message that says where.
std::string first_difference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
  // The sizes are compared first because std::mismatch with three iterators reads as many bytes of
  // want as got has.
  if (got.size() != want.size())
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
  auto at = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
  if (at == static_cast<long>(got.size())) return "none";
  return "byte " + std::to_string(at) + ": " + std::to_string(got[at]) + " instead of " +
         std::to_string(want[at]);
}

// Each row builds the same source natively and in a foreign order, converts the foreign file, and
// compares it with the native image after expected_after has put the skipped regions back. A
// failure is reported by its first differing byte.
TEST(round_trip, every_order_comes_back_to_the_native_file_and_leaves_the_rest_as_described) {
  struct row {
    byte_order order;
    bool bytes, words;
    bool odd;                // one byte more at the end, which stays as it is
    int way;                 // 0 in one pass; 1 phase III the record layer's way, one value
                             // at a time; 2 by extents, after the rest of phase I on its own
    const char* why;
    std::string source = conversion_source();
  };
  std::string with_empty_text = conversion_source();
  // The new field goes in just before the bracket that closes the fields array, found by the
  // "links" member that follows it.
  with_empty_text.insert(with_empty_text.rfind("],\n  \"links\""),
                         R"(,  {"name": "NOTHING", "record_type": "CUST", "type": 5, "length": 0, "offset": 331})");
  const row rows[] = {
      {byte_order::bytes, true, false, false, false, "16-bit values high byte first"},
      {byte_order::words, false, true, false, false, "32-bit values high half first"},
      {byte_order::both, true, true, false, false, "both"},
      {byte_order::bytes, true, false, true, false, "odd length, bytes"},
      {byte_order::both, true, true, true, false, "odd length, both"},
      {byte_order::bytes, true, false, false, true, "bytes, record by record"},
      {byte_order::words, false, true, false, true, "words, record by record"},
      {byte_order::both, true, true, true, true, "both, record by record"},
      {byte_order::both, true, true, false, false, "a text field of no bytes", with_empty_text},
      {byte_order::both, true, true, false, true, "a text field of no bytes, record by record", with_empty_text},
      {byte_order::bytes, true, false, false, 2, "bytes, phase I's rest apart"},
      {byte_order::both, true, true, true, 2, "odd length, both, phase I's rest apart"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    temp_dir dir("byteflip_round");
    // The native file stays outside the db folder, so that the listing at the end can demand
    // file.db alone.
    fs::path native = dir / "native.db", db = dir / "db";
    fs::create_directory(db);
    build_in_order(native, r.source, byte_order::native);
    build_in_order(db / "file.db", r.source, r.order);
    auto native_bytes = read_bytes(native);
    auto foreign = read_bytes(db / "file.db");
    // The same byte goes on both images, so the comparison also shows that a last byte without a
    // partner comes through unchanged.
    if (r.odd) {
      native_bytes.push_back(0x5A);
      foreign.push_back(0x5A);
      write_bytes(db / "file.db", foreign);
    }
    // Without a difference here, a conversion that did nothing could pass.
    ASSERT_NE(foreign, native_bytes);

    environment env;
    if (r.way == 1) env["BYTEFLIP_RECORD_BY_RECORD"] = "1";
    if (r.way == 2) env["BYTEFLIP_TWO_PASSES"] = "1";
    // The two switches go to the variant; rows in one pass run the program proper.
    child_result result = run_byteflip(db, "file.db", "y\n", env, r.way != 0 ? byteflip_variant : byteflip_program);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("\nProcess complete.\nPlease run IDXFIX before using file.db\n"),
              std::string::npos) << result.err;

    auto want = expected_after(native_bytes, r.bytes, r.words);
    ASSERT_NE(want, native_bytes) << "the file has regions the conversion leaves alone";
    auto got = read_bytes(db / "file.db");
    EXPECT_TRUE(got == want) << "first difference: " << first_difference(got, want);
    EXPECT_EQ(files_in(db), std::vector<std::string>{"file.db"}) << "the safety copy is gone";
  }
}

// The source without a link table at all: NLINK -1, as files from elsewhere
// may carry it.
std::string source_without_links() {
  std::string source = conversion_source();
  std::size_t links = source.find(",\n  \"links\"");
  // This erases from the comma before "links" to the last closing bracket of the source, so links
  // must stay the last array in it.
  source.erase(links, source.rfind(']') + 1 - links);
  // The 11 is the length of the text searched for, which puts the new member right after the
  // opening brace. Its trailing comma needs another header member to follow.
  return source.insert(source.find("\"header\": {") + 11, "\"nlink\": -1, ");
}

TEST(round_trip, a_file_without_a_link_table_is_converted_and_one_below_is_damage) {
  struct row {
    const char* order;
    bool bytes, words;
    std::int16_t nlink;   // as stored after the build
    const char* why;
  };
  const row rows[] = {
      {"bytes", true, false, -1, "NLINK -1, bytes"},
      {"words", false, true, -1, "NLINK -1, words"},
      {"both", true, true, -1, "NLINK -1, both"},
      {"both", true, true, -2, "NLINK -2 is damage"},
  };
  temp_dir dir("byteflip_nolinks");
  write_text(dir / "source.json", source_without_links());
  std::string in_dir = "cd " + shell_quoted(dir.path().string()) + " && " + shell_quoted(DBTOOL_PROGRAM);
  ASSERT_EQ(run_child(in_dir + " create source.json native.db", dir.path()).status, 0);
  auto native = read_bytes(dir / "native.db");
  // The row for -1 means something only if the builder really stored -1 and not an empty table's
  // count.
  ASSERT_EQ(get_int16(native.data() + HDR_NLINK), -1);
  fs::create_directory(dir / "db");
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // A fresh folder for each row keeps the converted file and log of one row out of the next.
    fs::remove_all(dir / "db");
    fs::create_directory(dir / "db");
    child_result built = run_child(in_dir + " create --order " + r.order + " source.json db/file.db", dir.path());
    ASSERT_EQ(built.status, 0) << built.err;
    auto foreign = read_bytes(dir / "db" / "file.db");
    if (r.nlink != -1) {
      // The damaged row is built in the order "both", so the high byte goes first: -2 is 0xFFFE,
      // stored as FF and then FE.
      foreign[HDR_NLINK] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(r.nlink) >> 8);
      foreign[HDR_NLINK + 1] = static_cast<std::uint8_t>(r.nlink & 0xFF);
      write_bytes(dir / "db" / "file.db", foreign);
    }
    write_text(dir / "db" / "errlog", "");
    child_result result = run_byteflip(dir / "db", "file.db", "y\n", {}, byteflip_variant);
    if (r.nlink == -1) {
      EXPECT_EQ(result.status, 0) << result.err;
      auto got = read_bytes(dir / "db" / "file.db");
      // The last argument is false because, with no link table, the link words count as bytes no
      // field covers.
      auto want = expected_after(native, r.bytes, r.words, false);
      EXPECT_TRUE(got == want) << "first difference: " << first_difference(got, want);
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find("file.db is damaged: NLINK -2 is below -1.\n"), std::string::npos) << result.err;
      // Damage must be found before any write: the file is still the foreign one and no copy was
      // made.
      EXPECT_EQ(read_bytes(dir / "db" / "file.db"), foreign);
      EXPECT_FALSE(fs::exists(dir / "db" / ("file.db" + std::string(copy_suffix))));
    }
  }
}

// Readers find the records through the base block of volume 0, so the file
// left must hold it in this machine's order: with halves that differ (2),
// that read the same either way (0x10001) and none (0).
TEST(round_trip, the_converted_file_holds_its_base_blocks_in_this_order_and_can_be_read) {
  const std::string source_template = R"({"header": {"hash_slots": 23},
    "volumes": [{"number": 0, "base_block": BASE}, {"number": 3, "base_block": 131073}],
    "record_types": [{"name": "CUST", "key_field": "NO", "per_extent": 4, "extents": [{"start_block": 8}],
      "records": [{"fields": {"NO": "C1", "N": 70000}}, {"free": true}, {"fields": {"NO": "C3", "N": -5}}]}],
    "fields": [{"name": "NO", "record_type": "CUST", "type": 5, "length": 2},
               {"name": "N", "record_type": "CUST", "type": 4}]})";
  const std::string dbtool = shell_quoted(DBTOOL_PROGRAM);
  // As halves, 2 is 0 and 2, and 65537 is 1 and 1, so a check on how a value reads cannot tell the
  // word order of the second. The search for BASE is case-sensitive and so passes over
  // "base_block".
  for (const char* base : {"0", "2", "65537"}) {
    std::string source = source_template;
    source.replace(source.find("BASE"), 4, base);
    for (byte_order order : {byte_order::bytes, byte_order::words, byte_order::both}) {
      SCOPED_TRACE(std::string("base ") + base + ", order " + std::to_string(static_cast<int>(order)));
      temp_dir dir("byteflip_base");
      build_in_order(dir / "native.db", source, byte_order::native);
      build_in_order(dir / "file.db", source, order);
      child_result result = run_byteflip(dir.path(), "file.db", "y\n");
      ASSERT_EQ(result.status, 0) << result.err;
      auto native = read_bytes(dir / "native.db"), got = read_bytes(dir / "file.db");
      // No extent in the source names volume 3, yet its base block, 131073 with the unequal halves
      // 2 and 1, must be converted too.
      for (int v : {0, 3}) {
        long at = HDR_VOLUMES + VOLUME_ENTRY_SIZE * v + VOL_BASE_BLOCK;
        EXPECT_EQ(get_int32(got.data() + at), get_int32(native.data() + at)) << "volume " << v;
      }
      std::string in_dir = "cd " + shell_quoted(dir.path().string()) + " && " + dbtool;
      // The conversion leaves the hash slots in their foreign form, so the index has to be rebuilt
      // before the check can find the records by key.
      child_result reindexed = run_child(in_dir + " reindex file.db", dir.path());
      EXPECT_EQ(reindexed.status, 0) << reindexed.err;
      child_result checked = run_child(in_dir + " check file.db", dir.path());
      EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    }
  }
}

TEST(round_trip, the_file_keeps_its_inode_mode_and_hard_links) {
  temp_dir dir("byteflip_inode");
  build_in_order(dir / "file.db", conversion_source(), byte_order::both);
  // The second name shows how the file was written: replacing file.db with a new file would leave
  // other.db with the old bytes and drop the link count to 1.
  fs::create_hard_link(dir / "file.db", dir / "other.db");
  // The mode is set to 0640 explicitly, so the test does not depend on the umask the file was
  // created under.
  fs::permissions(dir / "file.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  child_result result = run_byteflip(dir.path(), "file.db", "y\n");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(fs::hard_link_count(dir / "file.db"), 2u);
  EXPECT_EQ(read_bytes(dir / "file.db"), read_bytes(dir / "other.db"));
  EXPECT_EQ(fs::status(dir / "file.db").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace kesta_test
