// What an export writes to its stream, as text.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "export/db_export.h"

namespace kesta_test {

inline std::string exported(const std::filesystem::path& file, kesta::dbtool::export_options options = {}) {
  std::FILE* out = std::tmpfile();
  kesta::dbtool::export_database(file.string(), options, out);
  std::rewind(out);
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
  std::fclose(out);
  return text;
}

}  // namespace kesta_test
