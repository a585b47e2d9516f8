// Placing fields and link values in the words of their records.
#include "build/word_placement.h"

#include <algorithm>
#include <vector>

namespace kesta::dbtool {

namespace {

constexpr long WORD_LIMIT = 32767;

// The words one item takes in a record: a field, or one side of a link.
struct taken_words {
  long first, last;
  std::size_t index;
  char link_side;   // 0 for a field
  long order;       // when it was placed: the later of two overlapping items is blamed
};

// Items of one record type that share words: each item that overlaps one
// placed before it is reported once, with the earlier one.
void report_overlaps(std::vector<taken_words>& items, const placement_report& report) {
  std::sort(items.begin(), items.end(), [](const taken_words& a, const taken_words& b) {
    return a.first != b.first ? a.first < b.first : a.order < b.order;
  });
  std::vector<bool> reported(items.size(), false);
  std::size_t widest = 0;   // of the items so far, the one reaching furthest
  for (std::size_t i = 1; i < items.size(); ++i) {
    const taken_words& a = items[widest];
    const taken_words& b = items[i];
    if (b.first <= a.last) {
      std::size_t later = a.order > b.order ? widest : i, earlier = later == i ? widest : i;
      if (!reported[later]) {
        reported[later] = true;
        const taken_words& l = items[later];
        const taken_words& e = items[earlier];
        placement_fault fault{placement_fault::overlap, l.index, l.link_side};
        fault.first = l.first;
        fault.last = l.last;
        fault.other_index = e.index;
        fault.other_side = e.link_side;
        fault.other_first = e.first;
        fault.other_last = e.last;
        report(fault);
      }
    }
    if (b.last > a.last) widest = i;
  }
}

}  // namespace

void place_words(db_source& db, const placement_report& report) {
  // The first free word of each record type: past every item placed so
  // far, given or computed, so that a computed offset never lands on words
  // a given one took.
  std::vector<long> next(db.record_types.size() + 1, REC_KEY);
  std::vector<long> end(db.record_types.size() + 1, REC_KEY - 1);
  std::vector<std::vector<taken_words>> taken(db.record_types.size() + 1);
  long order = 0;
  auto valid_type = [&](int type) {
    return type >= 1 && static_cast<std::size_t>(type) <= db.record_types.size();
  };
  auto place = [&](int type, std::int16_t& offset, long words, placement_fault fault) {
    if (!valid_type(type)) return;
    long first = offset == 0 ? next[type] : offset;
    long last = first + words - 1;
    // Past the last word there is no place to give it, and nothing after
    // it is given one: each is reported, none lands on word 32767.
    if (first > WORD_LIMIT || last > WORD_LIMIT) {
      if (offset == 0) next[type] = first + words;
      fault.kind = placement_fault::past_word_32767;
      report(fault);
      return;
    }
    offset = static_cast<std::int16_t>(first);
    next[type] = std::max(next[type], last + 1);
    end[type] = std::max(end[type], last);
    taken[static_cast<std::size_t>(type)].push_back({first, last, fault.index, fault.link_side, order++});
  };
  std::vector<int> key_of(db.fields.size(), 0);   // the record type a key field was placed in
  for (std::size_t t = 0; t < db.record_types.size(); ++t) {
    int key = db.record_types[t].key_field;
    if (key <= 0 || static_cast<std::size_t>(key) > db.fields.size()) continue;
    auto index = static_cast<std::size_t>(key - 1);
    field_source& f = db.fields[index];
    if (f.offset != 0 && f.offset != REC_KEY)
      report({placement_fault::key_not_at_word_3, index});
    if (key_of[index] != 0) continue;   // the key of two record types is placed once
    key_of[index] = static_cast<int>(t + 1);
    place(static_cast<int>(t + 1), f.offset, field_storage_words(f.type_code, f.length),
          {placement_fault::past_word_32767, index});
  }
  for (std::size_t i = 0; i < db.fields.size(); ++i) {
    field_source& f = db.fields[i];
    if (key_of[i] == f.record_type) continue;
    place(f.record_type, f.offset, field_storage_words(f.type_code, f.length),
          {placement_fault::past_word_32767, i});
  }
  for (std::size_t i = 0; i < db.links.size(); ++i) {
    link_entry& e = db.links[i].entry;
    place(e.type_a, e.offset_a, LINK_WORDS, {placement_fault::past_word_32767, i, 'a'});
    place(e.type_b, e.offset_b, LINK_WORDS, {placement_fault::past_word_32767, i, 'b'});
  }
  for (auto& items : taken) report_overlaps(items, report);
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
