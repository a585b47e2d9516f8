// The builder's foreign files, read against the native one: each kind of
// number in the order that machine stores it, bytes as they are.
#include <gtest/gtest.h>

#include "byteflip_fixture.h"
#include "conversion_source.h"
#include "format/layout.h"

namespace kesta_test {
namespace {

using namespace kesta;

// The stored bytes of a number of `width` bytes at `at` as a machine of
// `order` stores the native value there.
std::vector<std::uint8_t> stored(const std::vector<std::uint8_t>& native, long at, int width, byte_order order) {
  std::vector<std::uint8_t> b(native.begin() + at, native.begin() + at + width);
  bool bytes = order == byte_order::bytes || order == byte_order::both;
  // The two exchanges are independent: for both, either could go first with the same result.
  bool words = order == byte_order::words || order == byte_order::both;
  if (bytes)
    for (int i = 0; i + 1 < width; i += 2) std::swap(b[i], b[i + 1]);
  // Only a 4-byte number has halves to exchange; a 16-bit one is stored alike in native and words
  // order. Native bytes 04 03 02 01 become 03 04 01 02 for bytes, 02 01 04 03 for words and 01 02
  // 03 04 for both.
  if (words && width == 4) {
    std::swap(b[0], b[2]);
    std::swap(b[1], b[3]);
  }
  return b;
}

// Positions are worked out from the native file, whose numbers this machine can read, and then
// used on the foreign files too. That works because the order changes how a number is stored, not
// where it lies.
TEST(foreign_order, numbers_are_stored_as_that_machine_does_and_bytes_as_they_are) {
  temp_dir dir("byteflip_foreign");
  build_in_order(dir / "native.db", conversion_source(), byte_order::native);
  auto native = read_bytes(dir / "native.db");
  db_header h{};
  read_header(native.data(), h);
  record_descriptor d{};
  read_descriptor_bytes(native.data() + descriptor_position(CUST_TYPE), d);
  // Base block and extent start count blocks of BLOCK_WORDS words, and a word is 2 bytes.
  long record1 = 2L * BLOCK_WORDS * (h.volumes[0].base_block + d.extent_start[0]);
  long x = text_area_x(h.NREC, h.NFLD, h.NLINK);
  struct place {
    long at;
    int width;   // 2 or 4 for numbers, anything else: bytes kept as they are
    const char* what;
  };
  // Word numbers in a record count from 1, so word 310 starts at byte 2 * 309 = 618 of the record.
  // The width also chooses the check: a byte region listed here must not be 2 or 4 wide, or it
  // would be compared as a number.
  const place places[] = {
      {HDR_NREC, 2, "NREC"},
      {HDR_HTLSTRT, 4, "HTLSTRT"},
      {HDR_VALUES + 12, 4, "a header value"},
      {HDR_VOLUMES + VOL_BASE_BLOCK, 4, "a base block"},
      {HDR_VOLUMES, 32, "volume lead bytes"},
      {descriptor_position(CUST_TYPE) + DESC_WORD4, 4, "descriptor word 4"},
      {descriptor_position(CUST_TYPE) + DESC_EXTENT_VOLUME, 10, "extent volume bytes"},
      {field_table_position(h.NREC, h.NLINK) + FIELD_ENTRY_SIZE * 2 + FLD_WORD8, 2, "field word 8"},
      {x + 2, 2, "the int16 at X + 2"},
      {x + 4, 44, "a field name"},
      {2L * h.HTLSTRT, 1, "hash slots hold the type and check as bytes"},
      {record1, 2, "word 1 of a record"},
      {record1 + 2 * (309 - 1), 2, "a type 1 field"},
      {record1 + 2 * (310 - 1), 4, "a type 2 field"},
      {record1 + 2 * (3 - 1), 5, "a text field"},
      {record1 + 2 * (CUST_RAW6 - 1), 8, "a type 6 field"},
      {record1 + 2 * (CUST_LINK - 1) + 8, 4, "a link value"},
  };
  for (byte_order order : {byte_order::bytes, byte_order::words, byte_order::both}) {
    build_in_order(dir / "foreign.db", conversion_source(), order);
    auto foreign = read_bytes(dir / "foreign.db");
    // Has to stop the test on failure, since the ranges copied below are not checked against the
    // foreign file's size.
    ASSERT_EQ(foreign.size(), native.size());
    for (const place& p : places) {
      SCOPED_TRACE(p.what);
      std::vector<std::uint8_t> got(foreign.begin() + p.at, foreign.begin() + p.at + p.width);
      bool number = p.width == 2 || p.width == 4;
      EXPECT_EQ(got, number ? stored(native, p.at, p.width, order)
                            : std::vector<std::uint8_t>(native.begin() + p.at, native.begin() + p.at + p.width));
    }
  }
}

TEST(foreign_order, the_builder_takes_the_order_on_its_command_line) {
  temp_dir dir("byteflip_dbtool");
  write_text(dir / "source.json", conversion_source());
  // The library's build is the reference: the same source and order must give the same bytes
  // through the command line.
  build_in_order(dir / "library.db", conversion_source(), byte_order::both);
  std::string dbtool = shell_quoted(DBTOOL_PROGRAM);
  std::string in_dir = "cd " + shell_quoted(dir.path().string()) + " && ";
  EXPECT_EQ(run_child(in_dir + dbtool + " create --order both source.json out.db", dir.path()).status, 0);
  EXPECT_EQ(read_bytes(dir / "out.db"), read_bytes(dir / "library.db"));
  // An order the builder does not know must end in failure and leave no output file.
  child_result bad = run_child(in_dir + dbtool + " create --order sideways source.json bad.db", dir.path());
  EXPECT_NE(bad.status, 0);
  EXPECT_FALSE(fs::exists(dir / "bad.db"));
}

}  // namespace
}  // namespace kesta_test
