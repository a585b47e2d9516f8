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
  } kind;
  std::size_t index;
  char link_side = 0;    // 'a' or 'b' for a link's values, 0 for a field
  long needed = 0;       // words the record's fields and links take
};

// Called for every fault found; placement goes on after it returns.
using placement_report = std::function<void(const placement_fault&)>;

// Offsets left at 0 are placed one after the other from word 3, the key field
// first; link values follow the fields. Record lengths left at 0 cover
// everything placed.
void place_words(db_source& db, const placement_report& report);

}  // namespace kesta::dbtool
