/*
 * Checks how the bytes a terminal sends for special keys become scan codes. Each row gives the
 * bytes, the status, the scan code and how many bytes the key takes up. One helper runs the rows
 * of both tests: the first holds the sequences of several terminals, the second the prefixes,
 * unknown keys and escapes that stand alone.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/host_terminal.h"

namespace {

using kesta::key_decode_status;

// A scan of 0 means no key. The length is what the caller is to take from its input, so 0 leaves
// all the bytes there to be tried again when more have come.
struct Row {
  // In a literal, "\x" takes in all the hex digits that follow, so a row with 0 to 9 or a to f
  // straight after the escape must be split into two strings.
  std::string bytes;
  key_decode_status status;
  int scan;
  std::size_t length;
  const char* why;
};

// The array is taken by reference, so the number of rows comes from its type and no count has to
// be kept.
template <std::size_t N>
void expect_decoded(const Row (&rows)[N]) {
  for (const Row& row : rows) {
    // The size is passed along because the bytes may stop in the middle of a sequence.
    auto result = kesta::decode_key_sequence(reinterpret_cast<const unsigned char*>(row.bytes.data()),
                                             row.bytes.size());
    EXPECT_EQ(result.status, row.status) << row.why;
    EXPECT_EQ(result.scan, row.scan) << row.why;
    EXPECT_EQ(result.length, row.length) << row.why;
  }
}

TEST(key_decoder, sequences_of_common_terminals) {
  // One key has several spellings, and the length follows the spelling: home is 3 bytes as "ESC [
  // H" but 4 as "ESC [ 1 ~". In the last row 3 of the 6 bytes are used, which leaves the second
  // key for the next call.
  const auto done = key_decode_status::complete;
  const Row rows[] = {
      {"\x1b[A", done, kesta::SCAN_UP, 3, "cursor up"},
      {"\x1b[B", done, kesta::SCAN_DOWN, 3, "cursor down"},
      {"\x1b[C", done, kesta::SCAN_RIGHT, 3, "cursor right"},
      {"\x1b[D", done, kesta::SCAN_LEFT, 3, "cursor left"},
      {"\x1bOA", done, kesta::SCAN_UP, 3, "application cursor mode"},
      {"\x1b[H", done, kesta::SCAN_HOME, 3, "home, xterm"},
      {"\x1b[1~", done, kesta::SCAN_HOME, 4, "home, vt220"},
      {"\x1b[7~", done, kesta::SCAN_HOME, 4, "home, rxvt"},
      {"\x1bOF", done, kesta::SCAN_END, 3, "end, application mode"},
      {"\x1b[4~", done, kesta::SCAN_END, 4, "end, vt220"},
      {"\x1b[2~", done, kesta::SCAN_INSERT, 4, "insert"},
      {"\x1b[3~", done, kesta::SCAN_DELETE, 4, "delete"},
      {"\x1b[5~", done, kesta::SCAN_PGUP, 4, "page up"},
      {"\x1b[6~", done, kesta::SCAN_PGDN, 4, "page down"},
      {"\x1bOP", done, kesta::SCAN_F1, 3, "F1, xterm"},
      {"\x1bOS", done, kesta::SCAN_F4, 3, "F4, xterm"},
      {"\x1b[11~", done, kesta::SCAN_F1, 5, "F1, vt220"},
      {"\x1b[15~", done, kesta::SCAN_F5, 5, "F5"},
      {"\x1b[17~", done, kesta::SCAN_F6, 5, "F6 after the gap at 16"},
      {"\x1b[21~", done, kesta::SCAN_F10, 5, "F10"},
      {"\x1b[23~", done, kesta::SCAN_F11, 5, "F11 after the gap at 22"},
      {"\x1b[24~", done, kesta::SCAN_F12, 5, "F12"},
      {"\x1b[[A", done, kesta::SCAN_F1, 4, "F1, Linux console"},
      {"\x1b[[E", done, kesta::SCAN_F5, 4, "F5, Linux console"},
      {"\x1b[1;5A", done, kesta::SCAN_UP, 6, "a modifier keeps the key"},
      {"\x1b[3;2~", done, kesta::SCAN_DELETE, 6, "modifier after the number"},
      {"\x1b[Z", done, 15, 3, "shift-tab"},
      {"\x1b[A\x1b[B", done, kesta::SCAN_UP, 3, "only the first key is used"},
  };
  expect_decoded(rows);
}

TEST(key_decoder, prefixes_unknown_keys_and_lone_escapes) {
  const auto done = key_decode_status::complete;
  const auto more = key_decode_status::incomplete;
  // Incomplete takes nothing, and not_sequence takes the escape alone, so the byte after it is
  // read as a key of its own. Complete with scan 0 takes a whole unknown sequence, so that its
  // tail is not read as typed text. "ESC [ 1" before a carriage return takes 3 of 4 bytes and
  // leaves the return. Two bytes of introducer and 14 digits make the 16 that are dropped.
  const auto alone = key_decode_status::not_sequence;
  const Row rows[] = {
      {"\x1b", more, 0, 0, "ESC alone: the caller's wait decides"},
      {"\x1b[", more, 0, 0, "introducer only"},
      {"\x1bO", more, 0, 0, "SS3 only"},
      {"\x1b[1", more, 0, 0, "number without end"},
      {"\x1b[1;5", more, 0, 0, "modifier without end"},
      {"\x1b[[", more, 0, 0, "console prefix"},
      {"\x1bx", alone, 0, 1, "ESC then an ordinary key"},
      {"\x1b\x1b", alone, 0, 1, "two escapes are two keys"},
      {"\x1b[99~", done, 0, 5, "unknown number: dropped whole"},
      {"\x1b[X", done, 0, 3, "unknown final letter"},
      {"\x1bO~", done, 0, 3, "SS3 has no numbered keys"},
      {"\x1b[[Z", done, 0, 4, "console prefix, unknown letter"},
      {"\x1b[1\r", done, 0, 3, "a control byte ends the sequence and stays a key"},
      {"\x1b[" + std::string(14, '1'), done, 0, 16, "too long: dropped"},
  };
  expect_decoded(rows);
}

}  // namespace
