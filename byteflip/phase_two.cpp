#include "phase_two.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "chain_walk.h"
#include "core/reporting.h"
#include "dict/dictionary.h"
#include "exchange.h"
#include "link_window.h"
#include "platform/host_handles.h"
#include "records/descriptor_cache.h"
#include "records/record_position.h"
#include "records/word_io.h"
#include "test_points.h"

namespace kesta {

namespace {

constexpr long TEXT_CHUNK = 16384;

int database_handle() { return dict.volume_handles[0]; }

// Where the link of free record `record` lies: its handle and byte. False
// for what the record layer must see itself (a record number it refuses, a
// record too short for a link), so that it reports it as it would.
bool link_place(std::int16_t record_type, std::int32_t record, int& handle, long& byte) {
  rloc(record_type, record);
  if (record <= 0 || dict.record_length[static_cast<std::size_t>(record_type)] < REC_FREE_NEXT + 1)
    return false;
  std::int32_t address = 0;
  std::int16_t volume = recphys(record_type, record, address);
  handle = dict.volume_handles[volume];
  byte = 2L * (static_cast<long>(address) + REC_FREE_NEXT - 1);
  return true;
}

// The link of free record `record` as it stands in the file: in the window
// where it can be, else by the record layer, which reports what is wrong.
// `place` gets where it lies in the window (nullptr when it is not there).
std::int32_t stored_link(link_window& window, std::int16_t record_type, std::int32_t record,
                         std::uint8_t** place, long* byte) {
  int handle = -1;
  *place = nullptr;
  if (link_place(record_type, record, handle, *byte)) *place = window.bytes_at(handle, *byte);
  if (*place != nullptr) return get_int32(*place);
  std::int32_t link = 0;
  gett(record_type, REC_FREE_NEXT, &link, 2);
  return link;
}

// The next record of a free chain once its link is converted. Reads only.
std::int32_t converted_link(link_window& window, std::int16_t record_type, std::int32_t record) {
  std::uint8_t* place = nullptr;
  long byte = 0;
  return exchange_halves(stored_link(window, record_type, record, &place, &byte));
}

// A chain that does not end is damage: reported instead of walked for ever.
void check_free_chain(link_window& window, std::int16_t record_type, std::int32_t head,
                      std::int64_t records) {
  chain_end end = walk_chain(head, records, [&](std::int32_t v) { return converted_link(window, record_type, v); });
  if (end.how == chain_end::ends) return;
  char notes[96];
  if (end.how == chain_end::comes_back)
    std::snprintf(notes, sizeof notes, "free chain (rnum=%d) comes back to record %ld", record_type,
                  static_cast<long>(end.met_twice));
  else
    std::snprintf(notes, sizeof notes, "free chain (rnum=%d) is longer than its %lld records", record_type,
                  static_cast<long long>(records));
  error(notes, 0);
}

// The free chain of a type, link by link, once it is known to end.
void convert_free_chain(std::int16_t record_type) {
  record_descriptor d = cached_descriptor(record_type);
  std::int64_t records = std::max<std::int64_t>(0, static_cast<std::int64_t>(d.next_record) - 1);
  link_window window;
  check_free_chain(window, record_type, d.free_head, records);
  for (std::int32_t v = d.free_head; v != 0;) {
    std::uint8_t* place = nullptr;
    long byte = 0;
    std::int32_t link = exchange_halves(stored_link(window, record_type, v, &place, &byte));
    if (place != nullptr) {
      put_int32(place, link);
      window.changed(byte);
    } else {
      put(record_type, REC_FREE_NEXT, &link, 2);
    }
    v = link;
  }
  window.flush();
}

[[noreturn]] void text_damaged(long x, long y, int field_strings, int record_names) {
  char notes[96];
  std::snprintf(notes, sizeof notes, "(swab text) X %ld Y %ld lengths %d %d", x, y, field_strings,
                record_names);
  error(notes, -1);
}

std::int16_t word_at(long byte) {
  std::int16_t value = 0;
  dread(database_handle(), static_cast<std::int32_t>(byte / 2), &value, 1);
  return value;
}

}  // namespace

void phase_two_words() {
  // The free chains and phase III find the records through the base blocks,
  // and so does every reader of the converted file: they are made right in
  // memory now and in the file below.
  for (auto& volume : dict.header.volumes) volume.base_block = exchange_halves(volume.base_block);
  for (std::int16_t r = 1; r <= dict.NREC; ++r) {
    read_descriptor(r);
    std::uint8_t* descriptor = cached_descriptor_bytes(r);
    for (int i = 0; i < DESC_INT32_COUNT; ++i) exchange_halves_at(descriptor + 4 * i);
    write_descriptor(r);
    stop_point("II");
  }

  for (int v = 0; v < VOLUME_COUNT; ++v) {
    std::uint8_t base[4];
    put_int32(base, dict.header.volumes[v].base_block);
    dwrit(database_handle(), (HDR_VOLUMES + VOLUME_ENTRY_SIZE * v + VOL_BASE_BLOCK) / 2, base, 2);
  }

  for (auto& value : dict.header_values) value = exchange_halves(value);
  std::uint8_t values[HEADER_VALUES_SIZE];
  write_header_values(values, dict.header_values);
  dwrit(database_handle(), HDR_VALUES / 2, values, HEADER_VALUES_SIZE / 2);

  std::uint8_t geometry[16];
  put_int32(geometry + 0, exchange_halves(dict.HTLSTRT));
  put_int32(geometry + 4, exchange_halves(dict.HTLEND));
  put_int32(geometry + 8, exchange_halves(dict.HTLTH));
  put_int32(geometry + 12, exchange_halves(dict.SDAREA));
  dwrit(database_handle(), HDR_HTLSTRT / 2, geometry, sizeof geometry / 2);
}

void phase_two_free_chains(std::vector<type_plan>& plans, const free_chains& chains) {
  for (std::int16_t r = 1; r <= dict.NREC; ++r) {
    type_plan& plan = plans[static_cast<std::size_t>(r)];
    // Phase III goes through every record of such a type in large windows:
    // the links are converted there, with no walk of small reads and writes.
    if (chains.kept(r) && plan.by_extents) {
      plan.chain_links = true;
      continue;
    }
    read_descriptor(r);
    convert_free_chain(r);
  }
}

void phase_two_text() {
  long x = text_area_x(dict.NREC, dict.NFLD, dict.NLINK);
  long y = text_area_y(dict.NREC, dict.NFLD, dict.NLINK);
  long length = host_seek(database_handle(), 0, HOST_SEEK_END);
  if (length < y + 4) text_damaged(x, y, -1, -1);
  std::int16_t field_strings = word_at(y);
  std::int16_t record_names = word_at(y + 2);
  if (field_strings < 0 || record_names < 0) text_damaged(x, y, field_strings, record_names);

  // From the field names to the end of the record-type name block, by the
  // block's own length.
  long start = x + 4;
  long n = FIELD_NAME_WIDTH * dict.NFLD + RECORD_TEXT_WIDTH * dict.NREC + field_strings +
           record_names + 4;
  if (start + n + (n % 2) > length) text_damaged(x, y, field_strings, record_names);

  std::vector<std::uint8_t> chunk(TEXT_CHUNK), exchanged(TEXT_CHUNK);
  for (long at = start; n > 0; at += TEXT_CHUNK, n -= TEXT_CHUNK) {
    long c = std::min(n, TEXT_CHUNK);
    c += c % 2;
    auto words = static_cast<std::int16_t>(c / 2);
    dread(database_handle(), static_cast<std::int32_t>(at / 2), chunk.data(), words);
    exchange_bytes(chunk.data(), exchanged.data(), static_cast<std::size_t>(c));
    dwrit(database_handle(), static_cast<std::int32_t>(at / 2), exchanged.data(), words);
  }
  std::int16_t lengths[2] = {field_strings, record_names};
  dwrit(database_handle(), static_cast<std::int32_t>(y / 2), lengths, 2);
}

}  // namespace kesta
