#include "records/record_position.h"

#include <cstdio>

#include "core/reporting.h"
#include "dict/dictionary.h"
#include "records/descriptor_cache.h"
#include "records/word_io.h"

namespace kesta {

namespace {

constexpr std::int64_t INT32_TOP = 0x7FFFFFFF;

bool valid_type(std::int16_t record_type) {
  return record_type >= 1 && record_type <= dict.NREC;
}

// Where a record lies by the cached descriptor, in 64-bit arithmetic so
// that damaged numbers can be told apart from addresses.
struct placement {
  bool allocated;         // false: no extent k, or one that cannot exist
  std::int64_t address;   // word address of the record's first word
  int volume;             // signed volume byte of extent k
};

placement place_record(std::int16_t record_type, std::int32_t number) {
  record_descriptor d = cached_descriptor(record_type);
  placement p{false, 0, 0};
  if (d.per_extent <= 0) return p;
  std::int64_t index = static_cast<std::int64_t>(number) - 1;
  if (index < 0) return p;
  std::int64_t k = index / d.per_extent;
  std::int64_t s = index % d.per_extent;
  if (k >= EXTENT_COUNT || d.extent_start[k] == 0) return p;
  p.allocated = true;
  p.volume = d.extent_volume[k];
  if (p.volume < 0 || p.volume >= VOLUME_COUNT) return p;
  p.address = s * dict.record_length[record_type] +
              static_cast<std::int64_t>(BLOCK_WORDS) * dict.header.volumes[p.volume].base_block +
              static_cast<std::int64_t>(BLOCK_WORDS) * d.extent_start[k];
  return p;
}

// Validation of gett and put: each failing check replaces the status before.
int word_access_status(std::int16_t record_type, std::int16_t offset, std::int16_t words) {
  int status = 0;
  bool type_ok = valid_type(record_type);
  if (!type_ok) status = -1;
  if (offset < 1) status = -2;
  if (words < 1 || (type_ok && offset + words > dict.record_length[record_type] + 1)) status = -3;
  if (type_ok && dict.current_record[record_type] <= 0) status = -4;
  return status;
}

// Word address of word `offset` of the current record; its volume in `volume`.
std::int32_t current_word(std::int16_t record_type, std::int16_t offset, std::int16_t& volume) {
  std::int32_t address = 0;
  volume = recphys(record_type, dict.current_record[record_type], address);
  return address + offset - 1;
}

}  // namespace

void check_rnum(std::int16_t record_type, const char* caller_name, reporter_fn reporter) {
  if (valid_type(record_type)) return;
  char notes[96];
  std::snprintf(notes, sizeof notes, "%s (invalid record type number)", caller_name);
  reporter(notes, 0);
}

void loc(std::int16_t record_type, std::int32_t& out) {
  check_rnum(record_type, "loc", uerror);
  out = dict.current_record[record_type];
}

void rloc(std::int16_t record_type, std::int32_t number) {
  if (!valid_type(record_type)) error("rloc", -1);
  dict.record_address[record_type] = 0;
  dict.current_record[record_type] = number;
}

std::int16_t recphys(std::int16_t record_type, std::int32_t number, std::int32_t& out) {
  check_rnum(record_type, "recphys", error);
  if (dict.record_address[record_type] != 0) {
    out = dict.record_address[record_type];
    return dict.record_volume[record_type];
  }
  if (!descriptor_cached(record_type)) {
    descriptor_slot(record_type);
    load_descriptor(record_type);
  }
  placement p = place_record(record_type, number);
  if (!p.allocated) {
    // The file may have grown since the descriptor was cached.
    load_descriptor(record_type);
    p = place_record(record_type, number);
    if (!p.allocated) error("recphys", RECPHYS_NO_EXTENT);
  }
  if (p.volume < 0 || p.volume >= VOLUME_COUNT) error("recphys", RECPHYS_BAD_VOLUME);
  // Every word of the record must have a word address the word access can take.
  if (p.address < 0 || p.address + dict.record_length[record_type] > INT32_TOP)
    error("recphys", RECPHYS_ADDRESS_OVERFLOW);
  dict.record_address[record_type] = static_cast<std::int32_t>(p.address);
  dict.record_volume[record_type] = static_cast<std::int16_t>(p.volume);
  out = static_cast<std::int32_t>(p.address);
  return static_cast<std::int16_t>(p.volume);
}

void gett(std::int16_t record_type, std::int16_t offset, void* buffer, std::int16_t words) {
  int status = word_access_status(record_type, offset, words);
  if (status != 0) {
    char notes[80];
    std::snprintf(notes, sizeof notes, "gett (rnum=%d, offset=%d, words=%d)", record_type, offset,
                  words);
    error(notes, status);
  }
  std::int16_t volume = 0;
  std::int32_t address = current_word(record_type, offset, volume);
  dread(dict.volume_handles[volume], address, buffer, words);
}

void put(std::int16_t record_type, std::int16_t offset, const void* buffer, std::int16_t words) {
  int status = word_access_status(record_type, offset, words);
  if (status != 0) error("put", status);
  std::int16_t volume = 0;
  std::int32_t address = current_word(record_type, offset, volume);
  dwrit(dict.volume_handles[volume], address, buffer, words);
}

}  // namespace kesta
