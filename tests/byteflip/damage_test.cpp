// A damaged file is found before the question: everything the conversion
// reads to find what it converts is checked first, and the file is refused
// with what is wrong named, untouched, with no copy and no log entry.
#include <gtest/gtest.h>

#include <functional>

#include "byteflip_fixture.h"
#include "conversion_source.h"
#include "format/layout.h"

namespace kesta_test {
namespace {

using namespace kesta;

// The source with `from` replaced by `to`, which must be there.
std::string changed_source(const std::string& from, const std::string& to, std::string source = conversion_source()) {
  // Only the first occurrence is replaced, so `from` must be long enough to be unique. A changed
  // source can be passed in as `source` to stack two changes, as the loop of three does. A missing
  // text is reported with EXPECT because ASSERT cannot be used in a function that returns a value.
  std::size_t at = source.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? source : source.replace(at, from.size(), to);
}

// The last link of CUST's free chain: record 4 leads to 8, and 8 leads nowhere. Giving 8 a
// successor shapes the damage: 8 makes a loop of one, 4 a loop of two, 40 leaves the type's 8
// records.
const std::string free8 = R"({"number": 8, "free": true})";
std::string free8_to(int next) {
  return changed_source(free8, R"({"number": 8, "free": true, "next_free": )" + std::to_string(next) + "}");
}

// True for the orders that exchange the two bytes of a 16-bit value; words alone moves only the
// halves of a 32-bit one.
bool has_bytes(byte_order order) { return order == byte_order::bytes || order == byte_order::both; }

// A 16-bit value stored in the file as a machine of `order` stores it.
void put_stored16(std::vector<std::uint8_t>& file, long at, std::int16_t value, byte_order order) {
  // Unsigned, so that negative values such as -3 split into plain bytes. 400 is 0x0190: stored as
  // 01 90 when bytes are exchanged, otherwise as 90 01.
  auto v = static_cast<std::uint16_t>(value);
  file[at] = static_cast<std::uint8_t>(has_bytes(order) ? v >> 8 : v & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>(has_bytes(order) ? v & 0xFF : v >> 8);
}

// The same for a 32-bit value.
void put_stored32(std::vector<std::uint8_t>& file, long at, std::int32_t value, byte_order order) {
  // The order of the halves is chosen here, the order of the bytes within each by put_stored16.
  // 4000 is 0x00000FA0: bytes gives 0F A0 00 00, words gives 00 00 A0 0F, both gives 00 00 0F A0.
  auto v = static_cast<std::uint32_t>(value);
  bool words = order == byte_order::words || order == byte_order::both;
  auto low = static_cast<std::int16_t>(v & 0xFFFF), high = static_cast<std::int16_t>(v >> 16);
  put_stored16(file, at, words ? high : low, order);
  put_stored16(file, at + 2, words ? low : high, order);
}

// The native order is absent from these lists, since each file is built in an order foreign to
// this machine.
const std::vector<byte_order> all_orders = {byte_order::bytes, byte_order::words, byte_order::both};
// For damage met only when 32-bit values are rearranged: free chains, 32-bit fields and link
// values.
const std::vector<byte_order> word_orders = {byte_order::words, byte_order::both};
// For damage met only when bytes are exchanged: text fields and the lengths of the name blocks.
const std::vector<byte_order> byte_orders = {byte_order::bytes, byte_order::both};

// Each row spoils the database either in its source or, through `patch`, in the bytes of the built
// file, and runs once per listed order. The input answers yes, so damage that slipped past the
// checks would lead to a conversion and show up as a changed file or a copy.
TEST(damage, is_refused_before_the_question_with_the_file_untouched_and_no_copy) {
  // These counts must match conversion_source(): 3 record types, 15 fields, 2 links. A field or
  // link added there moves the text area, and y with it.
  const long nfld = 15, nlink = 2, y = text_area_y(3, nfld, nlink);
  struct row {
    std::string source;
    std::vector<byte_order> orders;   // the orders in which the conversion would meet it
    std::function<void(std::vector<std::uint8_t>&, byte_order)> patch;   // may be empty
    std::string says;                 // after "file.db is damaged: "
    const char* why;
    long hole = 0;                    // bytes of hole the file grows by
  };
  // Several rows rest on the same numbers of the source: CUST has 331 words and 8 records, ORDER
  // 24 words and 8 records per extent, so record 9 of ORDER is the first to need extent 1.
  const row rows[] = {
      {free8_to(8), word_orders, nullptr, "the free chain of record type 1 comes back to record 8", "a loop of one"},
      {free8_to(4), word_orders, nullptr, "the free chain of record type 1 comes back to record 4", "a loop of two"},
      {changed_source(R"({"number": 6, "free": true, "next_free": 5})", R"({"number": 6, "free": true, "next_free": 4})",
                      free8_to(6)),
       word_orders, nullptr, "the free chain of record type 1 comes back to record 4", "a loop of three"},
      {free8_to(40), word_orders, nullptr,
       "the free chain of record type 1 leads to record 40, and the type has records 1 to 8", "a link past the records"},
      {free8_to(-3), word_orders, nullptr, "the free chain of record type 1 leads to record -3", "a negative link"},
      {free8_to(5), word_orders, nullptr, "the free chain of record type 1 leads to record 5, which is in use",
       "a link to a record in use"},
      {changed_source(R"("records": [{"number": 2, "free": true}])",
                      R"("next_record": 9, "records": [{"number": 2, "free": true, "next_free": 7}])"),
       word_orders, nullptr,
       "the free chain of record type 3 leads to record 7, which lies in extent 1, which is not allocated",
       "a link into an extent that is not allocated"},
      {changed_source(R"("records": [{"number": 2, "free": true}])",
                      R"("free_head": 2, "next_record": 3, "records": [{"number": 1, "free": true, "next_free": 2},)"
                      R"( {"number": 2, "free": true, "next_free": 1}])"),
       word_orders, nullptr, "the free chain of record type 3 comes back to record 2", "a chain that comes back to its head"},
      {conversion_source(), word_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) {
         // Moves BALANCE from word 307 to 400; as a 32-bit field it takes words 400 to 401, past
         // the last word, 330. The table position is worked out from 3 record types and 2 links.
         put_stored16(f, field_table_position(3, 2) + FIELD_ENTRY_SIZE * 3 + FLD_OFFSET, 400, o);
       },
       "field 3 of record type 1 lies at words 400 to 401, outside its records of 331 words",
       "a 32-bit field past the end of its record"},
      {conversion_source(), byte_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) {
         // Moves CITY from word 6 to 100. Its 601 bytes round up to 301 words, so it ends at 100 +
         // 301 - 1 = 400. Only its end is out of range, so checking the start alone would let it
         // pass.
         put_stored16(f, field_table_position(3, 2) + FIELD_ENTRY_SIZE * 2 + FLD_OFFSET, 100, o);
       },
       "field 2 of record type 1 lies at words 100 to 400, outside its records of 331 words",
       "a text field past the end of its record"},
      {conversion_source(), word_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) {
         // Moves ORDER's A values of link 2 from word 13 to 22. The pair at 22 to 23 still fits in
         // 24 words; the next, at 24 to 25, is the first outside and the one the message names.
         put_stored16(f, link_table_position(3) + LINK_ENTRY_SIZE * 2 + LNK_OFFSET_A, 22, o);
       },
       "a link value of link entry 2 of record type 2 lies at words 24 to 25, outside its records of 24 words",
       "link values past the end of their record"},
      {changed_source(R"("per_extent": 8, "record_length": 24,)", R"("per_extent": 8, "record_length": 24, "next_record": 12,)"),
       all_orders, nullptr, "record 9 of record type 2 lies in extent 1, which is not allocated",
       "records in use past the allocated extents"},
      {conversion_source(), all_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) { put_stored32(f, descriptor_position(2) + DESC_PER_EXTENT, 0, o); },
       "record 1 of record type 2 lies where its descriptor gives 0 records per extent", "no records per extent"},
      {conversion_source(), all_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) {
         // The largest 32-bit value. The message must name record 9, the first one without an
         // extent, just as it does for the modest value 12 two rows above.
         put_stored32(f, descriptor_position(2) + DESC_NEXT_RECORD, 0x7FFFFFFF, o);
       },
       "record 9 of record type 2 lies in extent 1, which is not allocated",
       "a next record number far past the extents"},
      {conversion_source(), all_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) {
         // Volume 2 for extent 0 of ORDER, as phase I leaves the volume bytes.
         f[descriptor_position(2) + DESC_EXTENT_VOLUME + (has_bytes(o) ? 1 : 0)] = 2;
       },
       "record 1 of record type 2 lies in extent 0 on volume 2, and only volume 0, the file itself, can be reached",
       "records on a volume that cannot be reached"},
      {conversion_source(), all_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) { put_stored16(f, HDR_NFLD, -3, o); }, "NFLD -3 is negative",
       "a negative field count"},
      {conversion_source(), all_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) { put_stored16(f, HDR_NLINK, -5, o); }, "NLINK -5 is below -1",
       "a link count below -1"},
      {conversion_source(), all_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) { put_stored16(f, HDR_NFLD, 3000, o); },
       "its text area would start at byte", "a field count whose text area lies past 16-bit positions"},
      {conversion_source(), byte_orders,
       [y](std::vector<std::uint8_t>& f, byte_order o) { put_stored16(f, y, -2, o); },
       "the lengths of its name blocks at byte " + std::to_string(y) + " are -2 and ", "a negative name block length"},
      {conversion_source(), all_orders,
       [](std::vector<std::uint8_t>& f, byte_order o) {
         // The records of EMPTY moved past the end, into a hole the file grows by.
         put_stored32(f, descriptor_position(3) + DESC_EXTENT_START, 4000, o);
       },
       "records 1 to 2 of record type 3 lie from byte ", "records in the hole at the end of a sparse file",
       4000 * 512 + 4096},
  };
  for (const row& r : rows) {
    // The expected text is the same in every order listed for the row, because the patches store
    // their value in the file's own order.
    for (byte_order order : r.orders) {
      SCOPED_TRACE(std::string(r.why) + ", order " + std::to_string(static_cast<int>(order)));
      // A new folder for each order, so that no copy or log entry from an earlier run can be taken
      // for this one's.
      temp_dir dir("byteflip_damage");
      build_in_order(dir / "file.db", r.source, order);
      // Empty for the rows that pass nullptr, whose damage is already in the source.
      if (r.patch) {
        auto bytes = read_bytes(dir / "file.db");
        r.patch(bytes, order);
        write_bytes(dir / "file.db", bytes);
      }
      // Done after the patch, which writes the whole file. The extra 2052096 bytes take the file's
      // end past block 4000, so the moved records lie within its size and are still refused.
      if (r.hole > 0) fs::resize_file(dir / "file.db", fs::file_size(dir / "file.db") + static_cast<std::uintmax_t>(r.hole));
      // Made in advance, so that the checks below can require it to exist and still be empty.
      write_text(dir / "errlog", "");
      // Taken after the patch and the growth: the refused file must equal the damaged one, not the
      // one first built.
      const auto original = read_bytes(dir / "file.db");
      child_result result = run_byteflip(dir.path(), "file.db", "y\n", {}, byteflip_variant);
      EXPECT_EQ(result.status, 1) << result.err;
      // Only the beginning of the reason is compared; some rows stop before byte positions that
      // depend on the layout.
      EXPECT_NE(result.err.find("file.db is damaged: " + r.says), std::string::npos) << result.err;
      EXPECT_TRUE(result.err.ends_with(".\nfile.db was not modified.\n")) << result.err;
      EXPECT_EQ(result.err.find("Proceed?"), std::string::npos) << "refused after the question";
      // Compared inside EXPECT_TRUE so that a failure does not print the contents of both files.
      EXPECT_TRUE(read_bytes(dir / "file.db") == original) << "the file changed";
      // The list is sorted and complete, so any further file fails it. The run's own output goes
      // to a folder beside this one.
      EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"errlog", "file.db"})) << "a copy was made";
      EXPECT_EQ(read_text(dir / "errlog"), "");
    }
  }
}

// What only some orders read is damage only in those: a free chain that
// loops is never walked when only bytes are exchanged.
TEST(damage, what_an_order_does_not_read_does_not_stop_it) {
  temp_dir dir("byteflip_damage_unread");
  // The same loop of two that is refused above in the word orders, built here for bytes alone.
  build_in_order(dir / "file.db", free8_to(4), byte_order::bytes);
  child_result result = run_byteflip(dir.path(), "file.db", "y\n");
  EXPECT_EQ(result.status, 0) << result.err;
  // No error log was made beforehand, so file.db alone means that nothing was logged and that no
  // copy remains after success.
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"file.db"});
}

}  // namespace
}  // namespace kesta_test
