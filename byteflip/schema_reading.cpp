#include "schema_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/reporting.h"
#include "exchange.h"
#include "format/layout.h"
#include "format/schema_front.h"
#include "platform/host_handles.h"

namespace kesta {

namespace {

// Repeats short reads until count bytes are there or the file ends; what the file lacks stays
// zero, so the result has count bytes either way.
std::vector<std::uint8_t> read_front(const char* name, int handle, long count) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count), 0);
  long have = 0;
  while (have < count) {
    int got = host_read_at(handle, bytes.data() + have, static_cast<unsigned>(count - have), have);
    if (got < 0) {
      int cause = errno;
      std::fprintf(stderr, "Cannot read %s: %s\n", name, std::strerror(cause));
      terminate(1);
    }
    if (got == 0) break;
    have += got;
  }
  return bytes;
}

// Keeps the farthest end together with the words for it; on a tie the first one named stays.
void need(schema_view& view, long long bytes, const std::string& by) {
  if (bytes <= view.needed) return;
  view.needed = bytes;
  view.needed_by = by;
}

// Where the allocated records of each type end, for the extents the record
// layer can reach in this file (volume 0, allocated). The others it reports
// itself when the conversion meets them.
void need_records(schema_view& view, const front_bytes& front, int nrec) {
  long long base = front.int32_at(HDR_VOLUMES + VOL_BASE_BLOCK);
  // Passes over nrec + 1 values of 16 bits; entry r after them is the record length of type r, in
  // words.
  long lengths = schema_start(nrec) + 2L * (nrec + 1);
  for (int r = 1; r <= nrec; ++r) {
    long d = descriptor_position(r);
    long long records = static_cast<long long>(front.int32_at(d + DESC_NEXT_RECORD)) - 1;
    long long per_extent = front.int32_at(d + DESC_PER_EXTENT);
    long long length = front.int16_at(lengths + 2L * r);
    if (records <= 0 || per_extent <= 0 || length <= 0) continue;
    for (long long first = 0; first < records; first += per_extent) {
      long long k = first / per_extent;
      if (k >= EXTENT_COUNT) break;
      long long start = front.int32_at(d + DESC_EXTENT_START + 4 * k);
      if (start == 0 || front.int8_at(d + DESC_EXTENT_VOLUME + k) != 0 || base + start < 0) continue;
      // The last extent counts only its allocated records: 10 records at 4 per extent give 4, 4
      // and 2.
      long long count = std::min(per_extent, records - first);
      // Blocks and record lengths are measured in 16-bit words, so the factor 2 turns the sum into
      // a byte offset.
      need(view, 2 * (static_cast<long long>(BLOCK_WORDS) * (base + start) + count * length),
           "the records of type " + std::to_string(r) + " end");
    }
  }
}

}  // namespace

front_bytes::front_bytes(std::vector<std::uint8_t> bytes, const swab_flags& flags)
    : bytes_(std::move(bytes)), flags_(flags) {
  if (flags.bytes) exchange_bytes(bytes_.data(), bytes_.data(), bytes_.size());
}

std::int16_t front_bytes::int16_at(long at) const { return get_int16(bytes_.data() + at); }

std::int32_t front_bytes::int32_at(long at) const {
  std::int32_t value = get_int32(bytes_.data() + at);
  return flags_.words ? exchange_halves(value) : value;
}

schema_view read_schema(const char* name, int handle, long long size, const swab_flags& flags) {
  schema_view view;
  front_bytes header(read_front(name, handle, HEADER_SIZE), flags);
  int nrec = header.int16_at(HDR_NREC), nfld = header.int16_at(HDR_NFLD), nlink = header.int16_at(HDR_NLINK);
  db_header counts{};
  counts.NREC = static_cast<std::int16_t>(nrec);
  counts.NFLD = static_cast<std::int16_t>(nfld);
  counts.NLINK = static_cast<std::int16_t>(nlink);
  switch (check_schema_front(counts).fault) {
    case schema_fault::none: break;
    case schema_fault::nrec_range: view.unsound = "NREC " + std::to_string(nrec) + " is outside 0 to 255"; return view;
    case schema_fault::nfld_negative: view.unsound = "NFLD " + std::to_string(nfld) + " is negative"; return view;
    case schema_fault::nlink_below: view.unsound = "NLINK " + std::to_string(nlink) + " is below -1"; return view;
    case schema_fault::text_area_far:
      view.unsound = "its text area would start at byte " + std::to_string(text_area_x(nrec, nfld, nlink)) +
                     ", past 32767 (NREC " + std::to_string(nrec) + ", NFLD " + std::to_string(nfld) + ", NLINK " +
                     std::to_string(nlink) + ")";
      return view;
  }
  view.sound = true;
  view.NREC = static_cast<std::int16_t>(nrec);
  view.NLINK = static_cast<std::int16_t>(nlink);
  long y = text_area_y(nrec, nfld, nlink);
  need(view, y + 4, "the dictionary ends");
  if (size < y + 4) return view;

  front_bytes front(read_front(name, handle, y + 4), flags);
  std::int16_t field_strings = front.int16_at(y), record_names = front.int16_at(y + 2);
  view.text_y = y;
  view.field_strings = field_strings;
  view.record_names = record_names;
  if (field_strings >= 0 && record_names >= 0) {
    long end = y + 4 + field_strings + record_names;
    // Phase II converts the texts in whole words.
    if (flags.bytes) end += (end - text_area_x(nrec, nfld, nlink)) % 2;
    need(view, end, "the dictionary ends");
  }
  need(view, 2LL * front.int32_at(HDR_HTLEND), "the hash table ends");
  if (field_strings >= 0 && record_names >= 0) {
    long long front_end = std::max(view.needed, 2LL * front.int32_at(HDR_SDAREA));
    view.front_end = front_end + front_end % 2;
  }
  need_records(view, front, nrec);

  view.NFLD = static_cast<std::int16_t>(nfld);
  view.field_record_types.assign(static_cast<std::size_t>(nfld) + 1, 0);
  long fields = field_table_position(nrec, nlink);
  for (int f = 1; f <= nfld; ++f)
    view.field_record_types[static_cast<std::size_t>(f)] = front.int16_at(fields + FIELD_ENTRY_SIZE * f + FLD_RECORD_TYPE);
  view.front = std::move(front);
  view.has_tables = true;
  return view;
}

long phase_one_end(const schema_view& schema, long long size, const swab_flags& flags) {
  // A front that reaches the end of the file leaves no rest for phase III, so this counts as the
  // whole file.
  if (!flags.bytes || schema.front_end < 0 || schema.front_end >= size) return -1;
  return static_cast<long>(schema.front_end);
}

void refuse_short_file(const char* name, const schema_view& schema, long long size) {
  if (!schema.sound || size >= schema.needed) return;
  std::fprintf(stderr,
               "%s is shorter than its schema says: it holds %lld bytes, and %s at byte %lld.\n"
               "%s was not modified.\n",
               name, size, schema.needed_by.c_str(), schema.needed, name);
  terminate(1);
}

}  // namespace kesta
