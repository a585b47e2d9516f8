// The walk of a free chain that ends for any chain: one that comes back to a
// record it has passed, or runs longer than the type has records, is found
// instead of being walked for ever. It changes nothing and keeps nothing but
// two places and counts (a tortoise that jumps to the hare at each power of
// two), so that neither memory nor time grows with a record count a header
// may overstate: the walk is as long as the chain itself.
#pragma once

#include <cstdint>

namespace kesta {

struct chain_end {
  enum { ends, comes_back, too_long } how = ends;
  std::int32_t met_twice = 0;   // for comes_back: the first record met twice
};

// Walks the chain from `head` by `next` (the record after a record; 0 ends
// the chain) for a type of `records` records.
template <class next_fn>
chain_end walk_chain(std::int32_t head, std::int64_t records, next_fn next) {
  chain_end end;
  if (head == 0) return end;
  if (records > 0) {
    // A chain of at most `records` links ends here; a loop whose start and
    // length both lie within `records` is found within 3 x records steps.
    std::int32_t tortoise = head, hare = next(head);
    std::int64_t power = 1, loop = 1, walked = 1;
    while (hare != 0 && hare != tortoise && walked < 4 * records + 4) {
      if (power == loop) {
        tortoise = hare;
        power *= 2;
        loop = 0;
      }
      hare = next(hare);
      ++loop;
      ++walked;
    }
    if (hare == 0 && walked <= records) return end;
    if (hare != 0 && hare == tortoise && loop <= records) {
      // The first record met twice: where a walk from the head meets one a
      // loop ahead of it.
      std::int32_t first = head, ahead = head;
      for (std::int64_t i = 0; i < loop; ++i) ahead = next(ahead);
      std::int64_t start = 0;
      while (first != ahead) {
        first = next(first);
        ahead = next(ahead);
        ++start;
      }
      if (start <= records) {
        end.how = chain_end::comes_back;
        end.met_twice = first;
        return end;
      }
    }
  }
  end.how = chain_end::too_long;
  return end;
}

}  // namespace kesta
