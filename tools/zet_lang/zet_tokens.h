// The words of one line of a ZET source.
//
// A line is split at blanks and tabs. A word in double quotes may hold
// blanks; inside it \" is a quote, \\ a backslash and \xHH the byte HH. An
// unquoted # starts a comment that runs to the end of the line. Columns
// count bytes from 1.
#pragma once

#include <string>
#include <vector>

namespace kesta::dbtool {

struct zet_token {
  std::string text;   // the bytes, quotes and escapes resolved
  int column = 0;     // of its first byte (the quote, when quoted)
  int length = 0;     // bytes of the source it takes, quotes included
  bool quoted = false;
};

struct zet_token_fault {
  int column = 0;
  std::string message;
  int length = 0;   // bytes of what is wrong there, for the ~ under it; 0 = a point
};

struct zet_line {
  std::vector<zet_token> tokens;
  std::vector<zet_token_fault> faults;   // the words after a fault are dropped
  bool cut = false;                      // a fault ended the line early
};

// `line` without its line end (a CR before the LF is taken off here).
zet_line split_zet_line(const std::string& line);

}  // namespace kesta::dbtool
