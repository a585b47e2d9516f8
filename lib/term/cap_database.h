// The terminal capability database: finding the entry of a terminal type,
// following tc= references, and the number, flag and string queries.
#pragma once

#include <cstdint>
#include <string>

namespace kesta {

// Characters of one entry, the terminating NUL not counted.
constexpr int CAP_ENTRY_MAX = 1024;
constexpr int CAP_ENTRY_SIZE = CAP_ENTRY_MAX + 1;

// Longest terminal type name kept from TERM, and its buffer.
constexpr int TERM_TYPE_MAX = 9;
constexpr int TERM_TYPE_SIZE = TERM_TYPE_MAX + 1;

// Longest name taken from a tc= field; longer names are cut.
constexpr int TC_NAME_MAX = 15;

// Buffer of the path $KESTA "\TERMCAP".
constexpr int CAP_PATH_SIZE = 256;

// tc= expansions allowed in one program run.
constexpr int TC_HOPS_MAX = 32;

// The entry used when neither TERMCAP nor TERM is set: the PC console with an
// ANSI driver. The two parts are joined.
extern const char CAP_BUILTIN_CONTROLS[];
extern const char CAP_BUILTIN_GRAPHICS[];

// Results of cap_load besides 1 and 0.
constexpr std::int16_t CAP_OPEN_FAILED = -1;
constexpr std::int16_t CAP_READ_FAILED = -2;

// The capability file of the latest cap_load that used one: its name in
// host form, the error number of an open or read that failed, and whether
// no installation folder (KESTA) was there to find it in.
struct cap_file_problem {
  std::string path;
  int error = 0;
  bool no_installation = false;
};
const cap_file_problem& cap_problem();

// Entry text that the queries search.
extern char* cap_entry;

// tc= expansions made since the program started; never reset by the layer.
extern std::int16_t tc_hops;

// Copies TERM (at most TERM_TYPE_MAX characters) or "dosan" into `buffer`,
// which holds TERM_TYPE_SIZE characters. Returns 1.
int term_type(char* buffer);

// Loads the entry of `type` into `entry` (CAP_ENTRY_SIZE characters) and
// expands its tc= field. 1 loaded; 0 not found or the expansion failed;
// -1 the capability file could not be opened; -2 it could not be read, or
// holds more than 16 MiB before the type (cap_problem says which file and
// why). The search ends at the first entry too long for the buffer.
std::int16_t cap_load(char* entry, const char* type);

// Value of a numeric capability, -1 when absent or cancelled.
int cap_num(const char* name);

// 1 when the flag is set, 0 when absent or cancelled.
int cap_flag(const char* name);

// Decodes a string capability at *area and advances *area past its NUL;
// null (area unchanged) when absent or cancelled. The area must hold
// CAP_ENTRY_SIZE characters: no field of an entry decodes to more.
char* cap_str(const char* name, char** area);

// The steps of the above, kept visible for the tests. cap_expand gives 1,
// 0, or the failure of the referenced entry's file (-1, -2).
int cap_expand();
bool cap_match(const char* line, const char* type);
const char* cap_skip(const char* position);
char* cap_decode(const char* text, char** area);

}  // namespace kesta
