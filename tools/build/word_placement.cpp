// Placing fields and link values in the words of their records.
#include "build/word_placement.h"

#include <algorithm>
#include <vector>

namespace kesta::dbtool {

namespace {
constexpr long WORD_LIMIT = 32767;
}

void place_words(db_source& db, const placement_report& report) {
  std::vector<long> next(db.record_types.size() + 1, REC_KEY);
  std::vector<long> end(db.record_types.size() + 1, REC_KEY - 1);
  auto valid_type = [&](int type) {
    return type >= 1 && static_cast<std::size_t>(type) <= db.record_types.size();
  };
  auto place = [&](int type, std::int16_t& offset, long words, placement_fault fault) {
    if (!valid_type(type)) return;
    long first = offset;
    if (offset == 0) {
      first = next[type];
      next[type] += words;
    }
    long last = first + words - 1;
    // Past the last word there is no place to give it, and nothing after
    // it is given one: each is reported, none lands on word 32767.
    if (first > WORD_LIMIT || last > WORD_LIMIT) {
      fault.kind = placement_fault::past_word_32767;
      report(fault);
      return;
    }
    offset = static_cast<std::int16_t>(first);
    end[type] = std::max(end[type], last);
  };
  for (std::size_t t = 0; t < db.record_types.size(); ++t) {
    int key = db.record_types[t].key_field;
    if (key <= 0 || static_cast<std::size_t>(key) > db.fields.size()) continue;
    auto index = static_cast<std::size_t>(key - 1);
    field_source& f = db.fields[index];
    if (f.offset != 0 && f.offset != REC_KEY)
      report({placement_fault::key_not_at_word_3, index});
    place(static_cast<int>(t + 1), f.offset, field_storage_words(f.type_code, f.length),
          {placement_fault::past_word_32767, index});
  }
  for (std::size_t i = 0; i < db.fields.size(); ++i) {
    field_source& f = db.fields[i];
    place(f.record_type, f.offset, field_storage_words(f.type_code, f.length),
          {placement_fault::past_word_32767, i});
  }
  for (std::size_t i = 0; i < db.links.size(); ++i) {
    link_entry& e = db.links[i].entry;
    place(e.type_a, e.offset_a, LINK_WORDS, {placement_fault::past_word_32767, i, 'a'});
    place(e.type_b, e.offset_b, LINK_WORDS, {placement_fault::past_word_32767, i, 'b'});
  }
  for (std::size_t t = 0; t < db.record_types.size(); ++t) {
    record_type_source& r = db.record_types[t];
    long needed = std::max<long>(end[t + 1], REC_KEY);   // a free record needs words 2-3
    if (r.record_length == 0) {
      if (needed > WORD_LIMIT) {
        report({placement_fault::record_too_long, t, 0, needed});
        continue;
      }
      r.record_length = static_cast<std::int16_t>(needed);
    } else if (r.record_length < needed) {
      report({placement_fault::record_too_short, t, 0, needed});
    }
  }
}

}  // namespace kesta::dbtool
