/*
 * Tests field.idx in memory before anything is converted, by the same conditions the database open
 * will apply. The start of the file is read once, then judged as stored and, only if that fails,
 * again with each word's bytes exchanged. An empty reason means acceptance, so the second verdict
 * merely chooses which message ends the program. A file that is absent, or passes as stored, lets
 * the caller go on.
 */
#include "field_index_order.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>
#include <vector>

#include "core/reporting.h"
#include "core/search_path.h"
#include "exchange.h"
#include "field_index.h"
#include "format/layout.h"

namespace kesta {

namespace {

constexpr long HEADER_BYTES = FIELD_INDEX_HEADER_SIZE;
constexpr long PRODUCT_LIMIT = 0xFFFF;   // an array the hooks read is at most this many bytes
// The counts admit at most 12 + 2 * 32767 + 4 * 16383 = 131078 bytes, so this limit of 131084
// holds every array an accepted header can ask for.
constexpr long READ_LIMIT = HEADER_BYTES + 2 * PRODUCT_LIMIT + 2;

// The file's words, taken as stored or with their bytes exchanged.
class index_words {
 public:
  index_words(const std::vector<std::uint8_t>& bytes, bool exchanged) : bytes_(bytes), exchanged_(exchanged) {}
  long size() const { return static_cast<long>(bytes_.size()); }
  // Does no bounds check: callers compare size() with the bytes needed first.
  std::int16_t word(long index) const {
    auto value = static_cast<std::uint16_t>(get_int16(bytes_.data() + 2 * index));
    return static_cast<std::int16_t>(exchanged_ ? exchange_bytes16(value) : value);
  }

 private:
  // Only a reference, so the vector must outlive this view.
  const std::vector<std::uint8_t>& bytes_;
  bool exchanged_;
};

// Why the hooks would not take the file, read this way: the checks of
// field_index_load and recbtcnt, on the bytes in memory. Empty when they
// would take it.
std::string hooks_refusal(const index_words& file, const schema_view& schema) {
  if (file.size() < HEADER_BYTES) return "it is shorter than its 12-byte header";
  std::int16_t w0 = file.word(FIDX_W0), w1 = file.word(FIDX_W1), w2 = file.word(FIDX_W2),
               w3 = file.word(FIDX_W3), w4 = file.word(FIDX_W4);
  if (w0 == 0) return "";
  // Summed as long, so three large counts cannot wrap past the check below; the 1 is there because
  // btmapp runs from 0 to w2.
  long count = static_cast<long>(w1) + w2 + w3 + 1;
  if (w1 < 0 || w2 < 0 || w3 < 0 || count > 0x7FFF || w4 < 0 || 4L * w4 > PRODUCT_LIMIT)
    return "its counts " + std::to_string(w1) + ", " + std::to_string(w2) + ", " + std::to_string(w3) + " and " +
           std::to_string(w4) + " are no index's";
  long needed = HEADER_BYTES + 2 * count + 4L * w4;
  if (file.size() < needed)
    return "it holds " + std::to_string(file.size()) + " bytes, and its counts need " + std::to_string(needed);
  auto word_of_array = [&](long i) { return file.word(HEADER_BYTES / 2 + i); };
  for (long btmpndx = 1; btmpndx <= w2; ++btmpndx) {
    std::int16_t v = word_of_array(w1 + btmpndx);
    if (v == -1) continue;
    // Stays 0 when v + 1 falls outside the descriptors, which the range test then refuses. With w1
    // = 10 and v = 4, descriptor word 5 is read; -7 there means field 7.
    int f = 0;
    if (v >= 0 && v + 1 < w1) f = std::abs(static_cast<int>(word_of_array(v + 1)));
    if (f < 1 || f > schema.NFLD)
      return "its map entry " + std::to_string(btmpndx) + " (" + std::to_string(v) + ") names field " +
             std::to_string(f) + ", and the database has fields 1 to " + std::to_string(schema.NFLD);
  }
  return "";
}

}  // namespace

void refuse_unusable_field_index(const char* name, const schema_view& schema) {
  if (!schema.sound) return;
  std::FILE* stream = path_fopen("$DBPATH:", "field.idx", "r", OPEN_BINARY);
  if (stream == nullptr && !path_refusal(errno).empty()) {
    std::fprintf(stderr, "The field index cannot be read: %s\n%s was not modified.\n", path_refusal(errno).c_str(),
                 name);
    terminate(1);
  }
  if (stream == nullptr) return;   // none: no index
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(READ_LIMIT));
  std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream);
  // Taken before the stream is closed, since closing may change errno.
  int cause = std::ferror(stream) != 0 ? errno : 0;
  close_stream(stream);
  if (cause != 0) {
    std::fprintf(stderr, "Cannot read field.idx, the field index of %s: %s\n%s was not modified.\n", name,
                 std::strerror(cause), name);
    terminate(1);
  }
  // Drops an odd last byte, so that only whole words count towards the size.
  bytes.resize(got - got % 2);
  std::string as_stored = hooks_refusal(index_words(bytes, false), schema);
  if (as_stored.empty()) return;
  // A stored w1 of 10 reads as 2560 in the wrong order, so the counts usually outgrow the file one
  // way only.
  if (hooks_refusal(index_words(bytes, true), schema).empty()) {
    std::fprintf(stderr,
                 "field.idx, the field index of %s, is written in the other byte order, and byteflip does not convert it:\n"
                 "move it aside (its indexes must be built again for the converted file) and run byteflip again.\n"
                 "%s was not modified.\n",
                 name, name);
    terminate(1);
  }
  std::fprintf(stderr, "field.idx, the field index of %s, is damaged: %s.\n%s was not modified.\n", name,
               as_stored.c_str(), name);
  terminate(1);
}

}  // namespace kesta
