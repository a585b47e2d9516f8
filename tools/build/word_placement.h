// Word offsets and record lengths of a source's record types: what each
// reader of a source leaves open is placed here, the same way for all.
#pragma once

#include <cstddef>
#include <functional>

#include "build/db_source.h"

namespace kesta::dbtool {

// Three int32 link values.
constexpr long LINK_WORDS = 6;

struct placement_fault {
  enum kind_t {
    key_not_at_word_3,   // fields[index] is a key field given another offset
    past_word_32767,     // fields[index], or the link values (side a or b) of links[index]
    record_too_long,     // record_types[index]: what is placed takes more than 32767 words
    record_too_short,    // record_types[index]: record_length < needed
    overlap,             // fields[index] or a link side shares words with the `other` item
  } kind;
  std::size_t index;
  char link_side = 0;    // 'a' or 'b' for a link's values, 0 for a field
  long needed = 0;       // words the record's fields and links take
  // overlap: the words of the item, and the item placed before it that
  // takes some of them.
  long first = 0, last = 0;
  std::size_t other_index = 0;
  char other_side = 0;
  long other_first = 0, other_last = 0;
};

// Called for every fault found; placement goes on after it returns.
using placement_report = std::function<void(const placement_fault&)>;

// Offsets left at 0 are placed from word 3, the key field first, then the
// fields in field order, then the link values in link order: each at the
// first word past every item placed before it, given or computed. Items of
// a record type that share a word are reported (the later one, with the
// earlier). Record lengths left at 0 cover everything placed.
void place_words(db_source& db, const placement_report& report);

}  // namespace kesta::dbtool
