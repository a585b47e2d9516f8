// Builds the installation's capability file from entries in termcap notation
// as the host's terminal database prints them, and adds the built-in console
// entry.
//
//   kesta_termcap_builder OUTPUT [TYPE FILE]...
//
// Each FILE holds the printed entry of TYPE. The entry is written so that the
// terminal layer finds it under TYPE and under TYPE cut to the length of
// name that start-up keeps. An entry that would pass the entry limit loses
// the capabilities the system never reads; one that still does not fit is an
// error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "term/cap_database.h"
#include "term/screen.h"

namespace {

// Read at start-up besides the capability table.
const char* const EXTRA_USED[] = {"up", "bc", "pc", "Uf", "Ub", "Es", "Ec", "Ex", "Ui"};

constexpr std::size_t WRAP = 64;

struct entry {
  std::vector<std::string> names;
  std::vector<std::string> fields;
};

// Joins continued lines and drops comment lines.
std::string logical_entry(std::istream& in) {
  std::string text, line;
  bool continued = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!continued && (line.empty() || line[0] == '#')) continue;
    continued = !line.empty() && line.back() == '\\';
    if (continued) line.pop_back();
    text += line;
    if (!continued) break;
  }
  return text;
}

// Splits at ":" outside escapes; blank fields (left by continued lines) go.
bool parse(const std::string& text, entry& e) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      part += c;
      part += text[++i];
    } else if (c == ':') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  if (parts.size() < 2) return false;
  std::stringstream names(parts[0]);
  for (std::string name; std::getline(names, name, '|');) e.names.push_back(name);
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (parts[i].find_first_not_of(" \t") != std::string::npos) e.fields.push_back(parts[i]);
  return !e.names.empty();
}

// The physical lines of an entry, and the length of the joined line that
// the terminal layer will read.
std::string render(const entry& e, std::size_t* joined) {
  std::string head;
  for (std::size_t i = 0; i < e.names.size(); ++i) head += (i ? "|" : "") + e.names[i];
  head += ':';
  std::string out = head, line = "\t:";
  std::size_t length = head.size();
  auto flush_line = [&](bool last) {
    out += last ? "\n" : "\\\n";
    out += line;
    length += line.size();
    line = "\t:";
  };
  for (const std::string& f : e.fields) {
    if (line.size() > 2 && line.size() + f.size() + 1 > WRAP) flush_line(false);
    line += f + ":";
  }
  out += "\\\n" + line + "\n";
  length += line.size();
  *joined = length;
  return out;
}

std::set<std::string> used_capabilities() {
  std::set<std::string> used(std::begin(EXTRA_USED), std::end(EXTRA_USED));
  for (const kesta::cap_table_entry& c : kesta::cap_table) used.insert(c.name);
  return used;
}

bool build_entry(const std::string& type, const std::string& file, std::string& out) {
  std::ifstream in(file);
  entry e;
  if (!in || !parse(logical_entry(in), e)) {
    std::cerr << "termcap: no entry for " << type << " in " << file << "\n";
    return false;
  }
  bool named = false;
  for (const std::string& n : e.names) named = named || n == type;
  if (!named) e.names.insert(e.names.begin(), type);
  // Start-up keeps only the first characters of TERM.
  if (type.size() > kesta::TERM_TYPE_MAX) {
    std::string cut = type.substr(0, kesta::TERM_TYPE_MAX);
    bool have = false;
    for (const std::string& n : e.names) have = have || n == cut;
    if (!have) e.names.insert(e.names.begin() + 1, cut);
  }
  std::size_t joined = 0;
  std::string text = render(e, &joined);
  if (joined > kesta::CAP_ENTRY_MAX) {
    std::set<std::string> used = used_capabilities();
    std::vector<std::string> kept;
    for (const std::string& f : e.fields)
      if (used.count(f.substr(0, 2))) kept.push_back(f);
    std::cerr << "termcap: " << type << ": " << joined << " characters; kept the "
              << kept.size() << " of " << e.fields.size() << " capabilities in use\n";
    e.fields = kept;
    text = render(e, &joined);
    if (joined > kesta::CAP_ENTRY_MAX) {
      std::cerr << "termcap: " << type << " does not fit in " << kesta::CAP_ENTRY_MAX
                << " characters\n";
      return false;
    }
  }
  out += "# " + type + "\n" + text;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::cerr << "usage: kesta_termcap_builder OUTPUT [TYPE FILE]...\n";
    return 2;
  }
  std::string out =
      "# Terminal capabilities of the installation, generated from the host's\n"
      "# terminal database. The first entry is the built-in PC console.\n";
  out += std::string(kesta::CAP_BUILTIN_CONTROLS) + kesta::CAP_BUILTIN_GRAPHICS + "\n";
  for (int i = 2; i + 1 < argc; i += 2)
    if (!build_entry(argv[i], argv[i + 1], out)) return 1;
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  if (!file) {
    std::cerr << "termcap: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
