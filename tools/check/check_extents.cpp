// Descriptors against the file: counts that fit the extents, extents that are
// allocated, on volume 0, inside the data area and the file, and apart.
#include <algorithm>
#include <string>

#include "check/check_state.h"
#include "read/record_walk.h"
#include "format/layout.h"

namespace kesta::dbtool {

namespace {

// The range is half open, `end` being the first byte after the last record. r and k are kept so
// that an overlap can name the extent that was placed first.
struct placed_extent {
  int r, k;
  std::int64_t begin, end;   // bytes of its allocated records
};

std::string records_text(std::int64_t first, std::int64_t last) {
  return first == last ? "record " + std::to_string(first)
                       : "records " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

// Leaves every position of the problem at its default; callers fill in those they know, and the
// report prints only what was set.
problem problem_of(const char* kind, std::string message) {
  problem p;
  p.kind = kind;
  p.message = std::move(message);
  return p;
}

// Finds the span of record n of type r, or null when n is not among the records found in the file.
// With 100 records per extent, record 250 is in extent (250 - 1) / 100 = 2. Depends on
// check_extents having filled the spans; one with count 0 matches no record.
extent_span* check_state::span_of(int r, std::int64_t n) {
  if (r < 1 || r > layout.h.NREC || n < 1) return nullptr;
  std::int64_t per = layout.descriptors[static_cast<std::size_t>(r)].per_extent;
  if (per <= 0) return nullptr;
  std::int64_t k = (n - 1) / per;
  if (k >= EXTENT_COUNT) return nullptr;
  extent_span& span = types[static_cast<std::size_t>(r)].spans[k];
  return n >= span.first && n < span.first + span.count ? &span : nullptr;
}

namespace {

// One record type's descriptor while its extents are checked.
struct type_check {
  check_state& s;
  int r;
  const record_descriptor& d;
  std::int64_t at;       // byte of the descriptor
  std::int64_t length;   // record length in words

  // k is -1 for a fault of the descriptor as a whole, which the report then shows without an
  // extent.
  void report(const char* kind, std::int64_t offset, int k, std::string message) const {
    problem p = problem_of(kind, std::move(message));
    p.record_type = r;
    p.offset = offset;
    p.extent = k;
    s.report(p);
  }
};

// The counts of the descriptor; false when its extents cannot be placed.
bool check_counts_of(const type_check& t) {
  const record_descriptor& d = t.d;
  if (d.per_extent <= 0) {
    t.report("per-extent", t.at + DESC_PER_EXTENT, -1,
             "has " + std::to_string(d.per_extent) + " records per extent; it must be positive");
    return false;
  }
  if (d.next_record < 1) {
    t.report("next-record", t.at + DESC_NEXT_RECORD, -1,
             "has the next record number " + std::to_string(d.next_record) + "; it must be 1 or more");
    return false;
  }
  // Allocating too much is reported but does not stop the type: its extents can still be placed.
  // With 100 records per extent the capacity is 1000, so a next record number of 1002 is reported
  // for its 1001 records.
  std::int64_t capacity = EXTENT_COUNT * static_cast<std::int64_t>(d.per_extent);
  if (d.next_record - 1LL > capacity)
    t.report("next-record", t.at + DESC_NEXT_RECORD, -1,
             "allocates " + std::to_string(d.next_record - 1LL) + " records, more than the " +
                 std::to_string(capacity) + " its ten extents of " + std::to_string(d.per_extent) + " hold");
  return t.length >= REC_KEY;  // shorter ones are named with the schema
}

// Extent k, which holds records first .. last: allocated, on volume 0, in the
// data area, apart from the extents before it and in the file.
void check_extent(const type_check& t, int k, std::int64_t first, std::int64_t last,
                  std::vector<placed_extent>& earlier) {
  const record_descriptor& d = t.d;
  const db_layout& l = t.s.layout;
  std::int64_t start_at = t.at + DESC_EXTENT_START + 4 * k;
  // check_extent is called only for an extent that has to hold records, so a start of 0 is a fault
  // here and not just an unused entry.
  if (d.extent_start[k] == 0) {
    t.report("extent-missing", start_at, k,
             "extent " + std::to_string(k) + " is not allocated, yet it holds " + records_text(first, last));
    return;
  }
  // Tested before any byte position is worked out: the comparisons below are against this file,
  // which is volume 0.
  int volume = d.extent_volume[k];
  if (volume != 0) {
    t.report("extent-volume", t.at + DESC_EXTENT_VOLUME + k, k,
             volume < 0 || volume >= VOLUME_COUNT
                 ? "extent " + std::to_string(k) + " lies on volume " + std::to_string(volume) +
                       "; volumes are 0 to 7"
                 : "extent " + std::to_string(k) + " lies on volume " + std::to_string(volume) +
                       ", which no program here opens: " + records_text(first, last) + " cannot be read");
    return;
  }
  std::int64_t begin = record_position(l, t.r, first);
  std::int64_t data_area = 2 * static_cast<std::int64_t>(l.h.SDAREA);
  // The start of the data area is a usable bound only when the geometry is sound; a position
  // before the file is wrong either way. SDAREA counts words of two bytes.
  if (begin < 0 || (l.geometry_ok && begin < data_area)) {
    t.report("extent-place", start_at, k,
             "extent " + std::to_string(k) + " starts at block " + std::to_string(d.extent_start[k]) +
                 (begin < 0 ? ", before the start of the file"
                            : ", before the data area at byte " + std::to_string(data_area)));
    return;
  }
  std::int64_t end = begin + 2 * t.length * (last - first + 1);
  // Ranges that only touch do not overlap. `earlier` holds the extents of all types placed so far,
  // so a clash between two types is found too. The later extent loses: it is not added and its
  // span is not filled, so its records are not checked further.
  auto overlap = std::find_if(earlier.begin(), earlier.end(),
                              [&](const placed_extent& o) { return begin < o.end && o.begin < end; });
  if (overlap != earlier.end()) {
    t.report("extent-overlap", start_at, k,
             "the records of extent " + std::to_string(k) + " (bytes " + std::to_string(begin) + " to " +
                 std::to_string(end - 1) + ") overlap those of extent " + std::to_string(overlap->k) +
                 " of " + record_type_label(l, overlap->r));
    return;
  }
  // Entered at its full length before the file size is looked at, so that a later extent is
  // compared with all the records the descriptor claims, even those past the end of the file.
  earlier.push_back({t.r, k, begin, end});
  std::int64_t size = t.s.file.size();
  // Counts whole records only. If 450 bytes are left after `begin` and a record takes 100, then 4
  // are in the file and a fifth, cut off, counts as past the end. The division relies on
  // check_counts_of having turned away records that are too short.
  std::int64_t in_file = size <= begin ? 0 : (size - begin) / (2 * t.length);
  if (in_file < last - first + 1)
    t.report("extent-past-end", start_at, k,
             records_text(first + in_file, last) + " of extent " + std::to_string(k) +
                 (first + in_file == last ? " lies" : " lie") + " past the end of the file");
  type_state& type = t.s.types[static_cast<std::size_t>(t.r)];
  extent_span& span = type.spans[k];
  span.first = first;
  // Only records that lie whole in the file enter the span, so later checks can read each one. The
  // count may be 0.
  span.count = std::min(in_file, last - first + 1);
  // One mark per record, at n - first, telling whether a hash slot names it; check_records reads
  // the marks after the hash walk.
  if (type.key_size > 0) span.hashed.assign(static_cast<std::size_t>(span.count), false);
}

}  // namespace

// Has to run before the hash, record and free chain checks, which rely on the spans, `allocated`
// and `placed` set here. `earlier` lives across all types for the overlap test.
void check_extents(check_state& s) {
  const db_layout& l = s.layout;
  std::vector<placed_extent> earlier;
  for (int r = 1; r <= l.h.NREC; ++r) {
    type_check t{s, r, l.descriptors[static_cast<std::size_t>(r)], descriptor_position(r),
                 l.record_length[static_cast<std::size_t>(r)]};
    // The type is left without `placed`, which makes the later checks pass over what depends on
    // its extents.
    if (!check_counts_of(t)) continue;
    std::int64_t allocated = allocated_records(l, r);
    type_state& type = s.types[static_cast<std::size_t>(r)];
    type.allocated = allocated;
    type.placed = true;
    for (int k = 0; k < EXTENT_COUNT; ++k) {
      // With 100 records per extent and 250 allocated, the extents hold 1 to 100, 101 to 200 and
      // 201 to 250; the next would start at 301, past 250, and ends the loop.
      std::int64_t first = k * static_cast<std::int64_t>(t.d.per_extent) + 1;
      std::int64_t last = std::min<std::int64_t>(first + t.d.per_extent - 1, allocated);
      if (first > last) break;   // records past the next record number: check_records
      check_extent(t, k, first, last, earlier);
    }
  }
}

}  // namespace kesta::dbtool
