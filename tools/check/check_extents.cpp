// Descriptors against the file: counts that fit the extents, extents that are
// allocated, on volume 0, inside the data area and the file, and apart.
#include <algorithm>
#include <string>

#include "check/check_state.h"
#include "read/record_walk.h"
#include "format/layout.h"

namespace kesta::dbtool {

namespace {

struct placed_extent {
  int r, k;
  std::int64_t begin, end;   // bytes of its allocated records
};

std::string records_text(std::int64_t first, std::int64_t last) {
  return first == last ? "record " + std::to_string(first)
                       : "records " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

problem problem_of(const char* kind, std::string message) {
  problem p;
  p.kind = kind;
  p.message = std::move(message);
  return p;
}

extent_span* check_state::span_of(int r, std::int64_t n) {
  if (r < 1 || r > layout.h.NREC || n < 1) return nullptr;
  std::int64_t per = layout.descriptors[static_cast<std::size_t>(r)].per_extent;
  if (per <= 0) return nullptr;
  std::int64_t k = (n - 1) / per;
  if (k >= EXTENT_COUNT) return nullptr;
  extent_span& span = types[static_cast<std::size_t>(r)].spans[k];
  return n >= span.first && n < span.first + span.count ? &span : nullptr;
}

void check_extents(check_state& s) {
  const db_layout& l = s.layout;
  std::vector<placed_extent> earlier;
  for (int r = 1; r <= l.h.NREC; ++r) {
    const record_descriptor& d = l.descriptors[static_cast<std::size_t>(r)];
    std::int64_t at = descriptor_position(r);
    auto report = [&](const char* kind, std::int64_t offset, int k, std::string message) {
      problem p = problem_of(kind, std::move(message));
      p.record_type = r;
      p.offset = offset;
      p.extent = k;
      s.report(p);
    };
    std::int64_t length = l.record_length[static_cast<std::size_t>(r)];
    if (d.per_extent <= 0) {
      report("per-extent", at + DESC_PER_EXTENT, -1,
             "has " + std::to_string(d.per_extent) + " records per extent; it must be positive");
      continue;
    }
    if (d.next_record < 1) {
      report("next-record", at + DESC_NEXT_RECORD, -1,
             "has the next record number " + std::to_string(d.next_record) + "; it must be 1 or more");
      continue;
    }
    std::int64_t capacity = EXTENT_COUNT * static_cast<std::int64_t>(d.per_extent);
    if (d.next_record - 1LL > capacity)
      report("next-record", at + DESC_NEXT_RECORD, -1,
             "allocates " + std::to_string(d.next_record - 1LL) + " records, more than the " +
                 std::to_string(capacity) + " its ten extents of " + std::to_string(d.per_extent) + " hold");
    if (length < REC_KEY) continue;  // named with the schema
    std::int64_t allocated = allocated_records(l, r);
    s.types[static_cast<std::size_t>(r)].allocated = allocated;
    s.types[static_cast<std::size_t>(r)].placed = true;

    for (int k = 0; k < EXTENT_COUNT; ++k) {
      std::int64_t first = k * static_cast<std::int64_t>(d.per_extent) + 1;
      std::int64_t last = std::min<std::int64_t>(first + d.per_extent - 1, allocated);
      if (first > last) break;   // records past the next record number: check_records
      std::int64_t start_at = at + DESC_EXTENT_START + 4 * k;
      if (d.extent_start[k] == 0) {
        report("extent-missing", start_at, k,
               "extent " + std::to_string(k) + " is not allocated, yet it holds " + records_text(first, last));
        continue;
      }
      int volume = d.extent_volume[k];
      if (volume != 0) {
        report("extent-volume", at + DESC_EXTENT_VOLUME + k, k,
               volume < 0 || volume >= VOLUME_COUNT
                   ? "extent " + std::to_string(k) + " lies on volume " + std::to_string(volume) +
                         "; volumes are 0 to 7"
                   : "extent " + std::to_string(k) + " lies on volume " + std::to_string(volume) +
                         ", which no program here opens: " + records_text(first, last) + " cannot be read");
        continue;
      }
      std::int64_t begin = record_position(l, r, first);
      std::int64_t data_area = 2 * static_cast<std::int64_t>(l.h.SDAREA);
      if (begin < 0 || (l.geometry_ok && begin < data_area)) {
        report("extent-place", start_at, k,
               "extent " + std::to_string(k) + " starts at block " + std::to_string(d.extent_start[k]) +
                   (begin < 0 ? ", before the start of the file"
                              : ", before the data area at byte " + std::to_string(data_area)));
        continue;
      }
      std::int64_t end = begin + 2 * length * (last - first + 1);
      auto overlap = std::find_if(earlier.begin(), earlier.end(),
                                  [&](const placed_extent& o) { return begin < o.end && o.begin < end; });
      if (overlap != earlier.end()) {
        report("extent-overlap", start_at, k,
               "the records of extent " + std::to_string(k) + " (bytes " + std::to_string(begin) + " to " +
                   std::to_string(end - 1) + ") overlap those of extent " + std::to_string(overlap->k) +
                   " of " + record_type_label(l, overlap->r));
        continue;
      }
      earlier.push_back({r, k, begin, end});
      std::int64_t in_file = s.file.size() <= begin ? 0 : (s.file.size() - begin) / (2 * length);
      if (in_file < last - first + 1)
        report("extent-past-end", start_at, k,
               records_text(first + in_file, last) + " of extent " + std::to_string(k) +
                   (first + in_file == last ? " lies" : " lie") + " past the end of the file");
      extent_span& span = s.types[static_cast<std::size_t>(r)].spans[k];
      span.first = first;
      span.count = std::min(in_file, last - first + 1);
      if (s.types[static_cast<std::size_t>(r)].key_size > 0)
        span.hashed.assign(static_cast<std::size_t>(span.count), false);
    }
  }
}

}  // namespace kesta::dbtool
