// Whole files read and written byte for byte, as text or as bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kesta_test {

// The file's bytes; empty when it cannot be read.
// Read in large blocks: the tests are built without optimisation, where a
// byte-at-a-time copy of a file of many MiB takes seconds.
template <typename Bytes>
Bytes read_whole(const std::filesystem::path& file) {
  Bytes bytes;
  std::ifstream in(file, std::ios::binary);
  constexpr std::size_t block = 1 << 20;
  while (in) {
    std::size_t had = bytes.size();
    bytes.resize(had + block);
    in.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(block));
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

inline std::string read_text(const std::filesystem::path& file) { return read_whole<std::string>(file); }

inline void write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file) {
  return read_whole<std::vector<std::uint8_t>>(file);
}

inline void write_bytes(const std::filesystem::path& file,
                        const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lines of a file; empty when it does not exist.
inline std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace kesta_test
