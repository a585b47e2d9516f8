// Phase III: the records in use, field by field as the field table says.
#pragma once

#include <cstdint>
#include <vector>

#include "free_chains.h"
#include "header_test.h"
#include "record_changes.h"

namespace kesta {

// Where the records 1 .. next - 1 of a type that goes by its extents lie.
struct extent_span {
  long first_byte;
  std::int64_t first_record;   // counted from 1
  std::int64_t count;
};

// How phase III goes for one type: its changes, and whether by its extents
// (large reads and writes) or the record layer's way; whether the links of
// its free chain are converted on the way (phase II left them).
struct type_plan {
  std::vector<record_change> changes;
  std::vector<extent_span> spans;
  bool by_extents = false;
  bool chain_links = false;
};

// The plan of every type (entries 1 to NREC), from the descriptors as they
// stand: after phase II has converted them.
std::vector<type_plan> plan_phase_three(const swab_flags& flags);

// Text fields get their bytes exchanged back (bytes), 32-bit fields and link
// values their halves exchanged (words). Free records are left alone.
//
// `unexchanged_from` is where phase I stopped (negative when it ran over the
// whole file, or did not run): the bytes from there to the end get phase
// I's exchange here, in the same pass as the records' changes, window by
// window, when every type can go by its extents and their extents lie
// there apart; otherwise in a pass of their own first.
//
// The links of free records on the chains in `chains` are converted where
// their type's plan says so.
void phase_three(long unexchanged_from, const std::vector<type_plan>& plans, const free_chains& chains);

}  // namespace kesta
