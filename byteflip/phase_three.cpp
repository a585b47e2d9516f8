#include "phase_three.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bulk_io.h"
#include "core/reporting.h"
#include "dict/dictionary.h"
#include "exchange.h"
#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "progress_line.h"
#include "record_changes.h"
#include "records/descriptor_cache.h"
#include "records/record_position.h"
#include "records/sequential_access.h"
#include "test_points.h"

namespace kesta {

namespace {

// Records are converted a chunk of an extent at a time.
constexpr long RECORD_CHUNK = 1L << 20;
constexpr int TEXT_FIELD_BUFFER = 512;

// The record layer's own way, one record and one value at a time: for a type
// whose fields or extents are not all sound, so that the layer reports what
// is wrong where it finds it.
void convert_by_records(std::int16_t r, const std::vector<record_change>& changes) {
  if (seqacc(r, SEQ_FIRST) == -1) return;
  std::vector<std::uint8_t> buffer(TEXT_FIELD_BUFFER), exchanged(TEXT_FIELD_BUFFER);
  do {
    for (const record_change& c : changes) {
      auto offset = static_cast<std::int16_t>(c.offset);
      auto words = static_cast<std::int16_t>(c.words);
      if (c.halves) {
        std::int32_t value = 0;
        gett(r, offset, &value, 2);
        value = exchange_halves(value);
        put(r, offset, &value, 2);
      } else {
        // Longer texts are converted whole.
        std::size_t bytes = 2 * static_cast<std::size_t>(std::max(0, c.words));
        if (bytes > buffer.size()) {
          buffer.resize(bytes);
          exchanged.resize(bytes);
        }
        gett(r, offset, buffer.data(), words);
        exchange_bytes(buffer.data(), exchanged.data(), bytes);
        put(r, offset, exchanged.data(), words);
      }
    }
    stop_point("III");
  } while (seqacc(r, SEQ_NEXT) == 0);
}

void apply_changes(std::uint8_t* record, const std::vector<record_change>& changes) {
  for (const record_change& c : changes) {
    std::uint8_t* at = record + 2 * (c.offset - 1);
    if (c.halves)
      exchange_halves_at(at);
    else
      exchange_bytes(at, at, 2 * static_cast<std::size_t>(c.words));
  }
}

// Where the records 1 .. next - 1 of a sound type lie: every extent they use
// allocated on this file, every record inside the file.
bool sound_extents(std::int16_t r, std::vector<extent_span>& spans) {
  record_descriptor d = cached_descriptor(r);
  std::int64_t records = static_cast<std::int64_t>(d.next_record) - 1;
  if (records <= 0) return true;
  if (d.per_extent <= 0) return false;
  std::int64_t length_words = dict.record_length[static_cast<std::size_t>(r)];
  long file_length = host_seek(dict.volume_handles[0], 0, HOST_SEEK_END);
  for (std::int64_t first = 0; first < records; first += d.per_extent) {
    std::int64_t k = first / d.per_extent;
    if (k >= EXTENT_COUNT || d.extent_start[k] == 0 || d.extent_volume[k] != 0) return false;
    std::int64_t count = std::min<std::int64_t>(d.per_extent, records - first);
    std::int64_t word = static_cast<std::int64_t>(BLOCK_WORDS) *
                        (static_cast<std::int64_t>(dict.header.volumes[0].base_block) + d.extent_start[k]);
    std::int64_t end_word = word + count * length_words;
    if (word < 0 || end_word > 0x7FFFFFFF || 2 * end_word > file_length) return false;
    spans.push_back({static_cast<long>(2 * word), first + 1, count});
  }
  return true;
}

// The same result in large reads and writes: a chunk of an extent at a time.
// Bytes of the records the way by extents goes through, for the progress line.
struct records_progress {
  progress_line line;
  long long done = 0;
};

// The link of a free record on a chain phase II left to this pass.
void convert_chain_link(std::uint8_t* record) { exchange_halves_at(record + 2 * (REC_FREE_NEXT - 1)); }

void convert_by_extents(std::int16_t r, const type_plan& plan, const free_chains& chains,
                        std::vector<std::uint8_t>& chunk, records_progress& progress) {
  const std::vector<record_change>& changes = plan.changes;
  const std::vector<extent_span>& spans = plan.spans;
  long record_bytes = 2L * dict.record_length[static_cast<std::size_t>(r)];
  long per_chunk = std::max(1L, RECORD_CHUNK / record_bytes);
  if (chunk.size() < static_cast<std::size_t>(per_chunk * record_bytes))
    chunk.resize(static_cast<std::size_t>(per_chunk * record_bytes));
  int handle = dict.volume_handles[0];
  for (const extent_span& span : spans) {
    for (std::int64_t done = 0; done < span.count; done += per_chunk) {
      long count = static_cast<long>(std::min<std::int64_t>(per_chunk, span.count - done));
      long at = span.first_byte + static_cast<long>(done) * record_bytes;
      long bytes = count * record_bytes;
      read_range(handle, at, chunk.data(), bytes);
      progress.done += bytes;
      progress.line.show(progress.done);
      bool changed = false;
      for (long i = 0; i < count; ++i) {
        std::uint8_t* record = chunk.data() + i * record_bytes;
        if (get_int16(record) <= 0) {   // free
          if (plan.chain_links && chains.on_chain(r, span.first_record + done + i)) {
            convert_chain_link(record);
            changed = true;
          }
          continue;
        }
        apply_changes(record, changes);
        changed = true;
      }
      if (!changed) continue;
      write_range(handle, at, chunk.data(), bytes);
      // These bytes are final: the disk may take them while the rest is done.
      (void)host_start_writeback(handle, at, bytes);
      stop_point("III");
    }
  }
}

}  // namespace

namespace {

// The extents of the types with changes, in file order, when the one pass
// can take them: every such type by its extents, all of them past `from`,
// none overlapping another.
struct placed_span {
  long start, end, record_bytes;
  const std::vector<record_change>* changes;
  std::int16_t r;
  std::int64_t first_record;
  bool chain_links;
};

bool place_spans(const std::vector<type_plan>& plans, long from, std::vector<placed_span>& placed) {
  for (std::size_t r = 1; r < plans.size(); ++r) {
    const type_plan& plan = plans[r];
    if (plan.changes.empty()) continue;
    if (!plan.by_extents) return false;
    long record_bytes = 2L * dict.record_length[r];
    for (const extent_span& span : plan.spans)
      placed.push_back({span.first_byte, span.first_byte + static_cast<long>(span.count) * record_bytes,
                        record_bytes, &plan.changes, static_cast<std::int16_t>(r), span.first_record, plan.chain_links});
  }
  std::sort(placed.begin(), placed.end(), [](const placed_span& a, const placed_span& b) { return a.start < b.start; });
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].start < from) return false;
    if (i + 1 < placed.size() && placed[i].end > placed[i + 1].start) return false;
  }
  return true;
}

// The bytes from `from` to `length` in one pass: each window read once, its
// words exchanged as phase I exchanges them, the records in use within it
// changed as phase III changes them, and written back once. A window ends
// after a whole record, never inside one.
void exchange_and_convert(const std::vector<placed_span>& spans, long from, long length, const free_chains& chains) {
  int handle = dict.volume_handles[0];
  long longest = 0;
  for (const placed_span& s : spans) longest = std::max(longest, s.record_bytes);
  std::vector<std::uint8_t> window(static_cast<std::size_t>(RECORD_CHUNK + longest));
  progress_line progress("phase III", length - from);
  std::size_t first = 0;   // the first span that does not end before the window
  for (long a = from; a < length;) {
    while (first < spans.size() && spans[first].end <= a) ++first;
    long b = std::min(a + RECORD_CHUNK, length);
    for (std::size_t i = first; i < spans.size() && spans[i].start < b; ++i) {
      const placed_span& s = spans[i];
      if (b < s.end && b > s.start) {
        long records = (b - s.start + s.record_bytes - 1) / s.record_bytes;
        b = std::min(s.end, s.start + records * s.record_bytes);
      }
    }
    long n = read_range(handle, a, window.data(), b - a);
    if (n <= 0) break;
    b = a + n;
    exchange_bytes(window.data(), window.data(), static_cast<std::size_t>(n));
    for (std::size_t i = first; i < spans.size() && spans[i].start < b; ++i) {
      const placed_span& s = spans[i];
      long k = std::max(0L, (a - s.start + s.record_bytes - 1) / s.record_bytes);
      for (long at = s.start + k * s.record_bytes; at + s.record_bytes <= std::min(b, s.end); at += s.record_bytes) {
        std::uint8_t* record = window.data() + (at - a);
        if (get_int16(record) > 0)
          apply_changes(record, *s.changes);
        else if (s.chain_links && chains.on_chain(s.r, s.first_record + (at - s.start) / s.record_bytes))
          convert_chain_link(record);
      }
    }
    write_range(handle, a, window.data(), n);
    (void)host_start_writeback(handle, a, n);
    progress.show(b - from);
    stop_point("III");
    a = b;
  }
}

// Phase I's exchange of the bytes from `from` on, in a pass of its own.
void exchange_rest(long from, long length) {
  int handle = dict.volume_handles[0];
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(RECORD_CHUNK));
  for (long at = from; at < length;) {
    long n = read_range(handle, at, chunk.data(), std::min(RECORD_CHUNK, length - at));
    if (n <= 0) break;
    exchange_bytes(chunk.data(), chunk.data(), static_cast<std::size_t>(n));
    write_range(handle, at, chunk.data(), n);
    at += n;
  }
}

}  // namespace

std::vector<type_plan> plan_phase_three(const swab_flags& flags) {
  std::vector<type_plan> plans(static_cast<std::size_t>(dict.NREC) + 1);
  for (std::int16_t r = 1; r <= dict.NREC; ++r) {
    type_plan& plan = plans[static_cast<std::size_t>(r)];
    plan.changes = changes_of(r, flags, dict.fields, dict.links);
    if (plan.changes.empty()) continue;
    int length = dict.record_length[static_cast<std::size_t>(r)];
    bool fits = length >= 1 && std::all_of(plan.changes.begin(), plan.changes.end(), [&](const record_change& c) {
      return change_fits(c, length);
    });
    read_descriptor(r);
    plan.by_extents = fits && !record_by_record() && sound_extents(r, plan.spans);
  }
  return plans;
}

void phase_three(long unexchanged_from, const std::vector<type_plan>& plans, const free_chains& chains) {
  // The bytes of all records it will go through, for the progress line.
  long long total = 0;
  for (std::int16_t r = 1; r <= dict.NREC; ++r) {
    const type_plan& plan = plans[static_cast<std::size_t>(r)];
    if (plan.by_extents)
      for (const extent_span& span : plan.spans)
        total += span.count * 2LL * dict.record_length[static_cast<std::size_t>(r)];
  }
  long length = host_seek(dict.volume_handles[0], 0, HOST_SEEK_END);
  if (unexchanged_from >= 0 && length < 0) {
    // Where the bytes left to exchange end is not known: nothing more is done.
    char notes[64];
    std::snprintf(notes, sizeof notes, "(lseek) fd: %d end of file", dict.volume_handles[0]);
    error(notes, -1);
  }
  if (unexchanged_from >= 0 && unexchanged_from < length) {
    std::vector<placed_span> placed;
    if (one_pass() && place_spans(plans, unexchanged_from, placed)) {
      exchange_and_convert(placed, unexchanged_from, length, chains);
      return;
    }
    exchange_rest(unexchanged_from, length);
  }
  records_progress progress{progress_line("phase III", total)};
  std::vector<std::uint8_t> chunk;
  for (std::int16_t r = 1; r <= dict.NREC; ++r) {
    const type_plan& plan = plans[static_cast<std::size_t>(r)];
    if (plan.changes.empty()) continue;
    read_descriptor(r);
    if (plan.by_extents)
      convert_by_extents(r, plan, chains, chunk, progress);
    else
      convert_by_records(r, plan.changes);
  }
}

}  // namespace kesta
