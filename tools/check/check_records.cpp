// Records against their type and the hash table, and the free chains.
#include <algorithm>
#include <string>

#include "check/check_state.h"
#include "build/db_source.h"
#include "read/record_walk.h"
#include "format/layout.h"

namespace kesta::dbtool {

namespace {

std::string key_text(const std::uint8_t* key, int size) {
  return text_from_bytes(trimmed_text(key, static_cast<std::size_t>(size)));
}

// Records in use past the next record number, in every extent that places
// some: records the descriptor has lost.
void check_past_next(check_state& s, int r) {
  const db_layout& l = s.layout;
  const record_descriptor& d = l.descriptors[static_cast<std::size_t>(r)];
  records_past_next past = find_records_past_next(s.file, l, r);
  std::int64_t count = past.count, lowest = past.lowest;
  if (count == 0) return;
  problem p = problem_of("record-past-next",
                         std::to_string(count) + " record(s) from record " + std::to_string(lowest) +
                             " on are in use but lie at or past the next record number " +
                             std::to_string(d.next_record) + ": no program here reaches them");
  p.record_type = r;
  p.record = lowest;
  // Only the lowest of the lost records gives the position; the message carries the count of them
  // all.
  p.offset = record_position(l, r, lowest);
  s.report(p);
}

}  // namespace

void check_records(check_state& s) {
  const db_layout& l = s.layout;
  for (int r = 1; r <= l.h.NREC; ++r) {
    type_state& t = s.types[static_cast<std::size_t>(r)];
    for (extent_span& span : t.spans) {
      if (span.count == 0) continue;
      walk_extent(s.file, l, r, span.first, span.first + span.count - 1,
                  [&](std::int64_t n, const std::uint8_t* bytes, std::int64_t position) {
                    std::int16_t word1 = get_int16(bytes);
                    if (word1 <= 0) {
                      ++s.counts.free_records;
                      return;
                    }
                    ++s.counts.records_in_use;
                    problem p;
                    if (word1 != r) {
                      p = problem_of("record-type-word", "is in use as " + record_type_label(l, word1) +
                                                             " in word 1, in the extents of another type");
                    } else if (t.key_size > 0 && s.hash_checked && !span.hashed[static_cast<std::size_t>(n - span.first)]) {
                      // A protected key is never shown: the record's place names it.
                      p = problem_of("record-unhashed",
                                     t.key_protected
                                         ? std::string("is in use but no hash slot names it: a search for its key "
                                                       "(a protected field, not shown) cannot find it")
                                         : "is in use but no hash slot names it: a search for its key \"" +
                                               key_text(bytes + 4, t.key_size) + "\" cannot find it");
                    } else {
                      return;
                    }
                    p.record_type = r;
                    p.record = n;
                    p.offset = position;
                    s.report(p);
                  });
    }
    if (t.placed) check_past_next(s, r);
  }
}

// Each free chain, from the descriptor's head: links to allocated free
// records only, reaching 0. Loops are found with Brent's method, so a chain
// of any length is walked in constant memory.
void check_free_chains(check_state& s) {
  const db_layout& l = s.layout;
  for (int r = 1; r <= l.h.NREC; ++r) {
    const record_descriptor& d = l.descriptors[static_cast<std::size_t>(r)];
    const type_state& t = s.types[static_cast<std::size_t>(r)];
    if (!t.placed) continue;
    auto report = [&](const char* kind, std::int64_t record, std::int64_t offset, std::string message) {
      problem p = problem_of(kind, std::move(message));
      p.record_type = r;
      p.record = record;
      p.offset = offset;
      s.report(p);
    };
    // The record after `from` (0 = the head) on the chain; 0 at its end or at a fault.
    auto next = [&](std::int64_t from, bool quiet) -> std::int64_t {
      // The head is a field of the descriptor; any other link is in the free record itself.
      // REC_FREE_NEXT counts words from 1, so word w begins at byte 2 * (w - 1).
      std::int64_t link_at = from == 0 ? descriptor_position(r) + DESC_FREE_HEAD
                                       : record_position(l, r, from) + 2 * (REC_FREE_NEXT - 1);
      std::uint8_t word[4];
      std::int64_t n = d.free_head;
      if (from != 0) {
        if (s.file.read_at(link_at, word, 4) < 4) return 0;
        n = get_int32(word);
      }
      if (n == 0) return 0;
      std::string holder = from == 0 ? "the head of the free chain" : "free record " + std::to_string(from);
      // Must come before span_of and the read, which need a record that exists. The problem is put
      // on the holder of the bad link, at the link's own bytes. `quiet` is for walking again over
      // links that were already reported on.
      if (n < 0 || n > t.allocated) {
        if (!quiet)
          report("free-link", from, link_at,
                 holder + " links to record " + std::to_string(n) + ", which is not allocated (" +
                     std::to_string(t.allocated) + " are)");
        return 0;
      }
      extent_span* span = s.span_of(r, n);
      if (span == nullptr) return 0;   // its extent is named with the descriptor
      std::uint8_t first[2];
      if (s.file.read_at(record_position(l, r, n), first, 2) < 2) return 0;
      // Here the problem names the record linked to and not the one that holds the link. The walk
      // ends, since what a record in use has at the place of the link need not be a link.
      if (get_int16(first) > 0) {
        if (!quiet)
          report("free-in-use", n, record_position(l, r, n),
                 holder + " links to record " + std::to_string(n) + ", which is in use");
        return 0;
      }
      return n;
    };
    // The hare steps along while the tortoise waits, and the tortoise jumps to the hare after 1,
    // 2, 4, ... steps. For the chain 4, 7, 9, 7 the tortoise moves from 4 to 7, and the hare comes
    // back to 7 two steps later, so lambda is 2.
    std::int64_t tortoise = next(0, false);
    if (tortoise == 0) continue;
    std::int64_t hare = next(tortoise, false), power = 1, lambda = 1;
    while (hare != 0 && hare != tortoise) {
      if (power == lambda) {
        tortoise = hare;
        power *= 2;
        lambda = 0;
      }
      hare = next(hare, false);
      ++lambda;
    }
    // The hare reached the end or a fault, which next has reported where it had something to
    // report: there is no loop.
    if (hare == 0) continue;
    // A loop of `lambda` records: find the first record of the chain in it.
    std::int64_t a = next(0, true), b = a;
    // With b ahead by exactly one loop length, a and b first meet at the record where the loop
    // begins. In 4, 7, 9, 7, b starts two steps on at 9 and a at 4; one step each brings both to
    // 7.
    for (std::int64_t i = 0; i < lambda; ++i) b = next(b, true);
    while (a != b) {
      a = next(a, true);
      b = next(b, true);
    }
    report("free-loop", a, record_position(l, r, a),
           "the free chain comes back to record " + std::to_string(a) + " after " +
               std::to_string(lambda) + " record(s): it never ends");
  }
}

}  // namespace kesta::dbtool
