/*
 * Loads field.idx into memory and counts the indexed fields of each record type. field_index_load
 * opens the file, has rifihdr fill the shared header, sizes two arrays from it and reads them in
 * file order through ifimlrd. recbtcnt then works on the loaded words and the header, so it must
 * come after the load, and after dict holds its fields. A first header word of zero means no
 * index, and both then return 0 early.
 */
#include "field_index.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/reporting.h"
#include "core/search_path.h"
#include "dict/dictionary.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(field_index, byteflip)

namespace kesta {

std::int16_t field_index_header[FIELD_INDEX_HEADER_SIZE / 2] = {};
field_index_state field_index;

namespace {

constexpr char FIELD_INDEX_NAME[] = "field.idx";
constexpr char READ_NOTES[] = "file: $DBPATH/%s.";
constexpr int STREAM_BUFFER_SIZE = 512;
constexpr long PRODUCT_LIMIT = 0xFFFF;   // the allocation size is a 16-bit product

char stream_buffer[STREAM_BUFFER_SIZE];

void log_read_failure(const char* calling, int status, int errno_value) {
  char notes[64];
  std::snprintf(notes, sizeof notes, READ_NOTES, FIELD_INDEX_NAME);
  log_error(calling, "fread", status, errno_value, notes);
}

void close_index_stream() {
  if (field_index.stream != nullptr) close_stream(field_index.stream);
  field_index.stream = nullptr;
}

std::int16_t header_word(int index) { return field_index_header[index]; }

}  // namespace

std::int16_t rifihdr() {
  errno = 0;
  if (std::fread(field_index_header, FIELD_INDEX_HEADER_SIZE, 1, field_index.stream) != 1) {
    log_read_failure("rifihdr", 0, errno);
    return 0;
  }
  return 1;
}

std::int16_t ifimlrd(std::int16_t count, std::int16_t size, std::vector<std::uint8_t>& out) {
  // With 4-byte elements 16383 is the highest count taken (65532 bytes); 16384 would make 65536
  // and is refused.
  long bytes = static_cast<long>(count) * size;
  // A negative count, or one whose size does not fit the 16-bit product, is
  // a file that cannot be read whole.
  if (count < 0 || size <= 0 || bytes > PRODUCT_LIMIT) {
    log_read_failure("ifimlrd", count, errno);
    return FIELD_INDEX_UNREADABLE;
  }
  try {
    out.assign(static_cast<std::size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return FIELD_INDEX_NO_MEMORY;
  }
  errno = 0;
  // A count of zero is complete without a read, because an empty vector may have no buffer to hand
  // to fread.
  std::size_t got = count == 0 ? 0 : std::fread(out.data(), static_cast<std::size_t>(size),
                                                static_cast<std::size_t>(count), field_index.stream);
  if (got < static_cast<std::size_t>(count)) {
    log_read_failure("ifimlrd", count, errno);
    return FIELD_INDEX_UNREADABLE;
  }
  return 0;
}

std::int16_t field_index_load() {
  field_index.stream = path_fopen("$DBPATH:", FIELD_INDEX_NAME, "r", OPEN_BINARY);
  if (field_index.stream != nullptr) {
    // The buffer has to be set before the first read, and it is static so that it outlasts the
    // stream.
    std::setvbuf(field_index.stream, stream_buffer, _IOFBF, sizeof stream_buffer);
    if (rifihdr() == 0) {
      close_index_stream();
      return FIELD_INDEX_UNREADABLE;
    }
  }
  // On a first load without a file the header is still all zero, so a missing field.idx also ends
  // here as no index.
  if (header_word(FIDX_W0) == 0) {
    close_index_stream();
    std::memset(field_index_header, 0, sizeof field_index_header);
    return 0;
  }

  // The extra word is there because btmapp runs from 0 to w2. With w1 = 4, w2 = 3 and w3 = 2 there
  // are 10 words: btmapp at 4 to 7, the third array at 8 and 9.
  long word_count = static_cast<long>(header_word(FIDX_W1)) + header_word(FIDX_W2) +
                    header_word(FIDX_W3) + 1;
  bool counts_valid = header_word(FIDX_W1) >= 0 && header_word(FIDX_W2) >= 0 &&
                      header_word(FIDX_W3) >= 0 && word_count <= 0x7FFF;
  std::vector<std::uint8_t> bytes;
  // Bad counts are passed on as -1, which ifimlrd logs and refuses.
  std::int16_t result = ifimlrd(counts_valid ? static_cast<std::int16_t>(word_count) : -1, 2, bytes);
  if (result == 0) {
    field_index.words.resize(bytes.size() / 2);
    if (!bytes.empty()) std::memcpy(field_index.words.data(), bytes.data(), bytes.size());
    // This refills the same byte buffer, so the words must be copied out before it.
    result = ifimlrd(header_word(FIDX_W4), 4, bytes);
  }
  if (result == 0) {
    field_index.longs.resize(bytes.size() / 4);
    if (!bytes.empty()) std::memcpy(field_index.longs.data(), bytes.data(), bytes.size());
  }
  close_index_stream();
  return result;
}

std::int16_t recbtcnt(std::int16_t count) {
  if (header_word(FIDX_W0) == 0) return 0;
  try {
    field_index.counts.assign(count > 0 ? static_cast<std::size_t>(count) : 0, 0);
  } catch (const std::bad_alloc&) {
    return FIELD_INDEX_NO_MEMORY;
  }
  std::int16_t w1 = header_word(FIDX_W1);
  std::int16_t w2 = header_word(FIDX_W2);
  for (int btmpndx = 1; btmpndx <= w2; ++btmpndx) {
    std::int16_t v = field_index.words[static_cast<std::size_t>(w1 + btmpndx)];
    if (v == -1) continue;
    // A map entry outside the descriptor array names no field at all.
    int f = 0;
    // v indexes the descriptor array, and the word after it holds the field number, whose sign is
    // dropped: with v = 1 and -7 in word 2, the field is 7. The bound keeps v + 1 inside the
    // array; otherwise f stays 0 and is refused below.
    if (v >= 0 && v + 1 < w1) {
      int word = field_index.words[static_cast<std::size_t>(v + 1)];
      f = word < 0 ? -word : word;
    }
    if (f < 1 || f > dict.NFLD) {
      char notes[96];
      std::snprintf(notes, sizeof notes, "btmpndx = %d, btmapp[btmpndx] = %d, fld = %d.", btmpndx,
                    v, f);
      log_error("recbtcnt", "", header_word(FIDX_W0), w2, notes);
      return FIELD_INDEX_INVALID;
    }
    int record_type = dict.fields[static_cast<std::size_t>(f)].record_type;
    // A record type outside the counts array is passed over without an error.
    if (record_type >= 0 && record_type < count)
      ++field_index.counts[static_cast<std::size_t>(record_type)];
  }
  return 0;
}

void btree_buffers_init() {
  for (auto& entry : field_index.buffers) {
    entry[0] = 0;
    entry[1] = 0x100;
  }
}

}  // namespace kesta
