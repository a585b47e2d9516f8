// Lookups in kesta.msg. One entry per line: the number as "%d" reads it,
// blanks or unprintable bytes, one printable separator, the text.
#include "msg/catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/installation_data.h"
#include "core/search_path.h"
#include "platform/host_handles.h"

namespace kesta {
namespace {

constexpr char CATALOGUE_NAME[] = "/kesta.msg";
// Far more than the installation's catalogue holds: a bigger file is no
// catalogue of ours, and is not read.
constexpr std::int64_t CATALOGUE_LIMIT = std::int64_t{1} << 20;

// The catalogue, read whole once (its line ends as text mode gives them);
// lookups search it in memory.
bool loaded = false;
std::string catalogue;
char result[MSG_TEXT_SIZE];
std::string not_found = "KESTA is not set";  // why the catalogue is not loaded

bool is_printable(int c) { return c >= 0x21 && c <= 0x7E; }

bool is_format_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A reading place in the catalogue; -1 (EOF) past its end.
struct cursor {
  std::size_t at = 0;
  int next() { return at < catalogue.size() ? static_cast<unsigned char>(catalogue[at++]) : EOF; }
  void back(int c) {
    if (c != EOF) --at;
  }
};

// Reads a decimal integer as "%d" does: white space (line ends too), an
// optional sign, digits. The first character that ends the number is left
// unread. Digits wrap as a 16-bit value would. False when no digit came.
bool read_number(cursor& in, std::int16_t* value) {
  int c = in.next();
  while (c != EOF && is_format_space(c)) c = in.next();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = in.next();
  }
  if (c < '0' || c > '9') {
    in.back(c);
    return false;
  }
  std::uint16_t number = 0;
  while (c >= '0' && c <= '9') {
    number = static_cast<std::uint16_t>(number * 10u + static_cast<unsigned>(c - '0'));
    c = in.next();
  }
  in.back(c);
  if (negative) number = static_cast<std::uint16_t>(0u - number);
  *value = static_cast<std::int16_t>(number);
  return true;
}

// Discards the rest of the current line. False at the end of the file.
bool skip_line(cursor& in) {
  int c;
  while ((c = in.next()) != EOF)
    if (c == '\n') return true;
  return false;
}

// Places the cursor after the separator of the first entry for `number`.
bool find_entry(cursor& in, std::int16_t number) {
  for (;;) {
    std::int16_t read = 0;
    if (read_number(in, &read) && read == number) break;
    if (!skip_line(in)) return false;
  }
  for (;;) {
    int c = in.next();
    if (c == EOF || c == '\n') return false;
    if (is_printable(c)) return true;  // the separator, dropped
  }
}

// Copies the entry's text into the result buffer, cut after 98 characters
// (the rest of a longer line is never read). False at the end of the file.
bool read_text(cursor& in) {
  if (in.at >= catalogue.size()) return false;
  std::size_t length = 0;
  while (length + 1 < MSG_TEXT_SIZE && in.at < catalogue.size()) {
    char c = catalogue[in.at++];
    if (c == '\n') break;
    result[length++] = c;
  }
  result[length] = '\0';
  return true;
}

// Loads $KESTA/kesta.msg. A value too long for the path buffer leaves the
// catalogue absent rather than opening a cut path.
void load_from_environment() {
  const char* directory = installation_dir();
  if (directory == nullptr) {
    not_found = "KESTA is not set";
    return;
  }
  if (std::strlen(directory) + sizeof CATALOGUE_NAME > MSG_PATH_SIZE) {
    not_found = "KESTA is too long to name it";
    return;
  }
  char path[MSG_PATH_SIZE];
  std::snprintf(path, sizeof path, "%s%s", directory, CATALOGUE_NAME);
  msg_open(path);
}

}  // namespace

std::string msg_catalogue_problem() {
  if (!loaded) load_from_environment();
  return loaded ? std::string() : "the message catalogue was not found: " + not_found;
}

int msg_open(const char* path) {
  loaded = false;
  catalogue.clear();
  // The name is the system's: a FIFO or a device there is not waited on,
  // another user's link not followed.
  int handle = open_registered(path, HOST_O_RDONLY, OPEN_TEXT | OPEN_CHOSEN);
  if (handle < 0) {
    std::string refused = path_refusal(errno);
    not_found = refused.empty() ? std::string(path) + " cannot be opened: " + std::strerror(errno) : refused;
    return 0;
  }
  std::int64_t size = host_handle_size(handle);
  if (size > CATALOGUE_LIMIT) {
    close_handle(handle);
    not_found = std::string(path) + " is larger than 1 MiB";
    return 0;
  }
  std::string text;
  char block[4096];
  for (;;) {
    int got = host_read(handle, block, sizeof block);
    if (got == 0) break;
    if (got < 0 || text.size() + static_cast<std::size_t>(got) > static_cast<std::size_t>(CATALOGUE_LIMIT)) {
      std::string why = got < 0 ? std::string(" cannot be read: ") + std::strerror(errno) : " is larger than 1 MiB";
      close_handle(handle);
      not_found = path + why;
      return 0;
    }
    text.append(block, static_cast<std::size_t>(got));
  }
  close_handle(handle);
  catalogue = std::move(text);
  loaded = true;
  return 1;
}

const char* msg_text(std::int16_t number) {
  if (!loaded) load_from_environment();
  if (loaded) {
    cursor in;
    if (find_entry(in, number) && read_text(in)) return result;
  }
  std::snprintf(result, sizeof result, "Message number %d.", number);
  return result;
}

}  // namespace kesta
