/*
 * Checks that split_list cuts a text at each character found in the separator string, so n
 * separators give n + 1 pieces.
 */
#include "platform/list_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(list_split, every_separator_ends_one_piece_and_empty_pieces_stay) {
  struct Row {
    const char* text;
    const char* separators;
    // The last row has four separators and so five pieces, the empty one coming from the backslash
    // and slash side by side.
    Pieces pieces;
    const char* why;
  } rows[] = {
      {"", ":", {""}, "an empty text is one empty piece"},
      {"bin", ":", {"bin"}, "no separator"},
      {"a:b", ":", {"a", "b"}, "two pieces"},
      {":", ":", {"", ""}, "a lone separator makes two empty pieces"},
      {"a::b:", ":", {"a", "", "b", ""}, "empty pieces inside and at the end"},
      {"D=x;E=y", ":", {"D=x;E=y"}, "other characters are no separators"},
      {"a\\b/c\\/d", "\\/", {"a", "b", "c", "", "d"}, "any of several separators"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(kesta::split_list(row.text, row.separators), row.pieces) << row.why;
}

}  // namespace
