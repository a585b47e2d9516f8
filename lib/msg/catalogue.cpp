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

namespace kesta {
namespace {

constexpr char CATALOGUE_NAME[] = "/kesta.msg";

std::FILE* catalogue = nullptr;   // open for the rest of the run once opened
char result[MSG_TEXT_SIZE];
std::string not_found = "KESTA is not set";  // why the catalogue is not open

bool is_printable(int c) { return c >= 0x21 && c <= 0x7E; }

bool is_format_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal integer as "%d" does: white space (line ends too), an
// optional sign, digits. The first character that ends the number is left in
// the stream. Digits wrap as a 16-bit value would. False when no digit came.
bool read_number(std::FILE* stream, std::int16_t* value) {
  int c = std::getc(stream);
  while (c != EOF && is_format_space(c)) c = std::getc(stream);
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::getc(stream);
  }
  if (c < '0' || c > '9') {
    if (c != EOF) std::ungetc(c, stream);
    return false;
  }
  std::uint16_t number = 0;
  while (c >= '0' && c <= '9') {
    number = static_cast<std::uint16_t>(number * 10u + static_cast<unsigned>(c - '0'));
    c = std::getc(stream);
  }
  if (c != EOF) std::ungetc(c, stream);
  if (negative) number = static_cast<std::uint16_t>(0u - number);
  *value = static_cast<std::int16_t>(number);
  return true;
}

// Discards the rest of the current line. False at the end of the file.
bool skip_line(std::FILE* stream) {
  int c;
  while ((c = std::getc(stream)) != EOF)
    if (c == '\n') return true;
  return false;
}

// Positions the stream after the separator of the first entry for `number`.
bool find_entry(std::FILE* stream, std::int16_t number) {
  for (;;) {
    std::int16_t read = 0;
    if (read_number(stream, &read) && read == number) break;
    if (!skip_line(stream)) return false;
  }
  for (;;) {
    int c = std::getc(stream);
    if (c == EOF || c == '\n') return false;
    if (is_printable(c)) return true;  // the separator, dropped
  }
}

// Reads the entry's text into the result buffer, cut after 98 characters.
bool read_text(std::FILE* stream) {
  if (std::fgets(result, MSG_TEXT_SIZE, stream) == nullptr) return false;
  std::size_t length = std::strlen(result);
  if (length > 0 && result[length - 1] == '\n') result[length - 1] = '\0';
  return true;
}

// Opens $KESTA/kesta.msg. A value too long for the path buffer leaves the
// catalogue absent rather than opening a cut path.
void open_from_environment() {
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
  if (msg_open(path) == 0) not_found = std::string(path) + " cannot be opened: " + std::strerror(errno);
}

}  // namespace

std::string msg_catalogue_problem() {
  if (catalogue == nullptr) open_from_environment();
  return catalogue != nullptr ? std::string() : "the message catalogue was not found: " + not_found;
}

int msg_open(const char* path) {
  if (catalogue != nullptr) {
    close_stream(catalogue);
    catalogue = nullptr;
  }
  catalogue = fopen_registered(path, "r", OPEN_TEXT);
  return catalogue != nullptr ? 1 : 0;
}

const char* msg_text(std::int16_t number) {
  if (catalogue == nullptr) open_from_environment();
  if (catalogue != nullptr) {
    std::rewind(catalogue);
    if (find_entry(catalogue, number) && read_text(catalogue)) return result;
  }
  std::snprintf(result, sizeof result, "Message number %d.", number);
  return result;
}

}  // namespace kesta
