// Finding, loading and querying capability entries.
#include "term/cap_database.h"

#include <cerrno>
#include <string>
#include <cstring>

#include "core/installation_data.h"
#include "core/search_path.h"
#include "platform/host_environment.h"
#include "platform/host_handles.h"
#include "platform/host_paths.h"
#include "term/term_io.h"

namespace kesta {

char* cap_entry = nullptr;
std::int16_t tc_hops = 0;

namespace {

cap_file_problem problem;

// Keeps the file's name (in host form, cut for a message) and why it failed.
void note_problem(const char* path, int error) {
  std::string shown = path != nullptr ? host_path_from(path) : std::string();
  if (shown.empty() && path != nullptr) shown = path;
  constexpr std::size_t SHOWN_MAX = 200;
  if (shown.size() > SHOWN_MAX) shown = shown.substr(0, SHOWN_MAX) + "...";
  problem.path = shown;
  problem.error = error;
}

constexpr char TERMCAP_NAME[] = "\\TERMCAP";
constexpr int READ_BLOCK = 1024;

// Far beyond any capability file of real terminals: a file that runs on
// (a device, a file without line ends) is given up, not read for ever.
constexpr long long CAP_FILE_READ_MAX = 16LL << 20;

// Escapes after a backslash, searched in this order: character, meaning.
constexpr char ESCAPES[] = "E\033^^\\\\::n\nr\rt\tb\bf\f";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where the entry comes from: the file named by TERMCAP, the file "\TERMCAP"
// under KESTA (a name the system chooses), or (no file) the built-in entry.
enum class cap_source { file, installed, unopenable, builtin };

// Chooses the source; for a file, `*path` names it (`buffer` may hold it).
cap_source choose_source(char* buffer, const char** path) {
  problem.no_installation = false;
  const char* termcap = host_environment("TERMCAP");
  if (termcap != nullptr && termcap[0] != '\0') {
    *path = termcap;
    return cap_source::file;
  }
  if (host_environment("TERM") == nullptr) return cap_source::builtin;
  const char* kesta = installation_dir();
  problem.no_installation = kesta == nullptr;
  if (kesta == nullptr) kesta = "";
  // A KESTA too long for the buffer names no file that could be opened.
  if (std::strlen(kesta) + std::strlen(TERMCAP_NAME) >= CAP_PATH_SIZE) {
    note_problem((std::string(kesta) + TERMCAP_NAME).c_str(), ENAMETOOLONG);
    return cap_source::unopenable;
  }
  std::strcpy(buffer, kesta);
  std::strcat(buffer, TERMCAP_NAME);
  *path = buffer;
  return cap_source::installed;
}

// Reads the file line by line into `entry` until a line names `type`. The
// first entry too long for the buffer is still tried, cut, and ends the
// search: what follows a broken line is no list of entries to trust.
std::int16_t search_file(int handle, char* entry, const char* type) {
  char block[READ_BLOCK];
  int length = 0;
  long long read_so_far = 0;
  bool too_long = false;
  for (;;) {
    if (read_so_far >= CAP_FILE_READ_MAX) {
      problem.error = EFBIG;
      close_handle(handle);
      return CAP_READ_FAILED;
    }
    int got = host_read(handle, block, READ_BLOCK);
    if (got < 0) {
      // A file that cannot be read is not a file without the type.
      problem.error = errno;
      close_handle(handle);
      return CAP_READ_FAILED;
    }
    if (got == 0) break;
    read_so_far += got;
    for (int i = 0; i < got; ++i) {
      char c = block[i];
      if (c == '\n') {
        if (length > 0 && entry[length - 1] == '\\') {
          --length;
          continue;
        }
      } else if (length < CAP_ENTRY_MAX) {
        entry[length++] = c;
        continue;
      } else {
        term_error_text("Termcap entry too long\n");
        too_long = true;
      }
      entry[length] = '\0';
      length = 0;
      if (cap_match(entry, type)) {
        close_handle(handle);
        return static_cast<std::int16_t>(cap_expand());
      }
      if (too_long) {
        close_handle(handle);
        return 0;
      }
    }
  }
  close_handle(handle);
  return 0;
}

}  // namespace

const cap_file_problem& cap_problem() { return problem; }

int term_type(char* buffer) {
  const char* term = host_environment("TERM");
  if (term == nullptr) term = "dosan";
  std::strncpy(buffer, term, TERM_TYPE_MAX);
  buffer[TERM_TYPE_MAX] = '\0';
  return 1;
}

std::int16_t cap_load(char* entry, const char* type) {
  cap_entry = entry;
  char buffer[CAP_PATH_SIZE];
  const char* path = nullptr;
  cap_source source = choose_source(buffer, &path);
  switch (source) {
    case cap_source::builtin:
      std::strcpy(entry, CAP_BUILTIN_CONTROLS);
      std::strcat(entry, CAP_BUILTIN_GRAPHICS);
      return static_cast<std::int16_t>(cap_expand());
    case cap_source::unopenable:
      return -1;
    case cap_source::file:
    case cap_source::installed:
      break;
  }
  note_problem(path, 0);
  // The installation's file is found as the system finds its names (a
  // "termcap" in any case); the one TERMCAP names is opened as named.
  int handle = open_registered(path, HOST_O_RDONLY, source == cap_source::installed ? OPEN_TEXT | OPEN_CHOSEN : OPEN_TEXT);
  if (handle < 0) {
    problem.error = errno;
    return CAP_OPEN_FAILED;
  }
  return search_file(handle, entry, type);
}

bool cap_match(const char* line, const char* type) {
  if (line[0] == '#') return false;
  const char* name = line;
  for (;;) {
    const char* p = name;
    const char* t = type;
    // A name ends at "|" or ":": a type holding them matches no name.
    while (*t != '\0' && *p == *t && *p != '|' && *p != ':') {
      ++p;
      ++t;
    }
    if (*t == '\0' && (*p == '|' || *p == ':' || *p == '\0')) return true;
    while (*name != '\0' && *name != '|' && *name != ':') ++name;
    if (*name != '|') return false;
    ++name;
  }
}

int cap_expand() {
  char* entry = cap_entry;
  int length = static_cast<int>(std::strlen(entry));
  int colon = length - 3;
  while (colon >= 0 && entry[colon] != ':') --colon;
  if (colon < 0) {
    term_error_text("Bad termcap entry\n");
    return 0;
  }
  char* field = entry + colon + 1;
  if (field[0] != 't' || field[1] != 'c') return 1;

  // The name follows "tc" and one more character (the "=").
  const char* from = field + 2;
  if (*from != '\0') ++from;
  char name[TC_NAME_MAX + 1];
  int n = 0;
  while (from[n] != '\0' && from[n] != ':' && n < TC_NAME_MAX) {
    name[n] = from[n];
    ++n;
  }
  name[n] = '\0';

  // Saturates, so that a long-running program cannot wrap it back to zero.
  if (tc_hops <= TC_HOPS_MAX) ++tc_hops;
  if (tc_hops > TC_HOPS_MAX) {
    term_error_text("Infinite tc= loop\n");
    return 0;
  }

  char referenced[CAP_ENTRY_SIZE];
  std::int16_t loaded = cap_load(referenced, name);
  if (loaded != 1) {
    cap_entry = entry;
    // A file that failed on the way is said as such, not as a missing type.
    return loaded < 0 ? loaded : 0;
  }
  const char* fields = std::strchr(referenced, ':');
  fields = fields == nullptr ? referenced + std::strlen(referenced) : fields + 1;

  int at = colon + 1;
  int copy = static_cast<int>(std::strlen(fields));
  if (at + copy >= CAP_ENTRY_MAX) {
    term_error_text("Termcap entry too long\n");
    copy = CAP_ENTRY_MAX - 1 - at;
  }
  std::memcpy(entry + at, fields, static_cast<std::size_t>(copy));
  entry[at + copy] = '\0';
  cap_entry = entry;
  return 1;
}

const char* cap_skip(const char* position) {
  while (*position != '\0' && *position != ':') ++position;
  if (*position == ':') ++position;
  return position;
}

namespace {

// The next field named `name` after `from`, or null at the end of the entry.
// Returns the position of the character after the two-character name.
const char* next_candidate(const char* from, const char* name) {
  const char* p = from;
  for (;;) {
    p = cap_skip(p);
    if (*p == '\0') return nullptr;
    if (p[0] != name[0] || p[1] == '\0' || p[1] != name[1]) continue;
    return p + 2;
  }
}

}  // namespace

int cap_num(const char* name) {
  if (cap_entry == nullptr) return -1;
  for (const char* p = cap_entry; (p = next_candidate(p, name)) != nullptr;) {
    if (*p == '@') return -1;
    if (*p != '#') continue;
    ++p;
    unsigned base = *p == '0' ? 8 : 10;
    std::uint16_t value = 0;  // wraps as the 16-bit number it is
    for (; is_digit(*p); ++p)
      value = static_cast<std::uint16_t>(value * base + static_cast<unsigned>(*p - '0'));
    return static_cast<std::int16_t>(value);
  }
  return -1;
}

int cap_flag(const char* name) {
  if (cap_entry == nullptr) return 0;
  for (const char* p = cap_entry; (p = next_candidate(p, name)) != nullptr;) {
    if (*p == '@') return 0;
    if (*p == ':' || *p == '\0') return 1;
  }
  return 0;
}

char* cap_str(const char* name, char** area) {
  if (cap_entry == nullptr) return nullptr;
  for (const char* p = cap_entry; (p = next_candidate(p, name)) != nullptr;) {
    if (*p == '@') return nullptr;
    if (*p == '=') return cap_decode(p + 1, area);
  }
  return nullptr;
}

char* cap_decode(const char* text, char** area) {
  char* out = *area;
  const char* s = text;
  char c;
  while ((c = *s++) != '\0' && c != ':') {
    if (c == '^') {
      if (*s == '\0') break;
      c = static_cast<char>(*s++ & 037);
    } else if (c == '\\') {
      if (*s == '\0') break;
      c = *s++;
      const char* escape = nullptr;
      for (const char* e = ESCAPES; *e != '\0'; e += 2)
        if (*e == c) {
          escape = e;
          break;
        }
      if (escape != nullptr) {
        c = escape[1];
      } else if (is_digit(c)) {
        unsigned value = static_cast<unsigned>(c - '0');
        for (int taken = 1; taken < 3 && is_digit(*s); ++taken)
          value = (value << 3) | static_cast<unsigned>(*s++ - '0');
        c = static_cast<char>(value & 0xFF);
      }
    }
    *out++ = c;
  }
  *out++ = '\0';
  char* start = *area;
  *area = out;
  return start;
}

}  // namespace kesta
