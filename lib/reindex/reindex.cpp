#include "reindex/reindex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/host_durable_files.h"
#include "platform/host_handles.h"
#include "platform/host_processes.h"
#include "reindex/duplicate_keys.h"
#include "reindex/record_stream.h"
#include "reindex/reindex_errors.h"
#include "reindex/reindex_layout.h"
#include "reindex/stop_points.h"
#include "reindex/table_build.h"
#include "reindex/table_write.h"

namespace kesta {

namespace {

std::string mib(std::int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

void rebuild(int handle, const reindex_options& options, reindex_result& result) {
  const long size = host_seek(handle, 0, HOST_SEEK_END);
  if (size < 0) throw reindex_failure(std::string("its size could not be found: ") + std::strerror(errno));
  result.file_size = size;
  table_file file(handle, size);
  const reindex_layout layout = read_reindex_layout(file);
  result.slots = layout.slots;
  std::vector<std::uint8_t> table;
  try {
    table.resize(static_cast<std::size_t>(layout.slots) * SLOT_SIZE);
  } catch (const std::bad_alloc&) {
    throw reindex_failure("there is not enough memory for its hash table of " + std::to_string(layout.slots) +
                          " slots (" + mib(layout.slots * SLOT_SIZE) + ")");
  }

  // The records are read once for each pass of the duplicate check, then
  // once more to build the table; a signal is looked at between pieces.
  duplicate_finder duplicates(file, layout, table);
  // The work planned for every allocated record, a count of those in use
  // first when that may take passes away: the total then only shrinks, so
  // that the progress shown only goes forward.
  const bool count_first = duplicates.passes() > 1;
  std::int64_t total = (duplicates.passes() + 1 + (count_first ? 1 : 0)) * layout.keyed_records();
  std::int64_t before = 0;
  auto go_on = [&](std::int64_t done) {
    if (options.progress) options.progress(reindex_stage::records_read, before + done, total);
    reindex_stop_point("read");
    return (result.signal_number = host_pending_signal()) == 0;
  };
  if (count_first) {
    // Planned for every allocated record: count those in use first, which
    // may be far fewer, and refuse a table too small for them at once.
    std::int64_t keys = 0;
    if (!stream_records(file, layout, [&](const keyed_type& t, std::int64_t, const std::uint8_t* records,
                                          std::int64_t count) {
          for (std::int64_t i = 0; i < count; ++i) keys += record_in_use(records + i * t.record_bytes) ? 1 : 0;
        }, go_on)) {
      result.status = reindex_status::stopped;
      return;
    }
    check_room(layout, keys);
    duplicates.plan(keys);
    before += layout.keyed_records();
    total = before + (duplicates.passes() + 1) * layout.keyed_records();
  }
  for (int pass = 0; pass < duplicates.passes(); ++pass) {
    duplicates.begin_pass(pass);
    if (!stream_records(file, layout, [&](const keyed_type& t, std::int64_t first, const std::uint8_t* records,
                                          std::int64_t count) { duplicates.enter_piece(t, first, records, count); },
                        go_on)) {
      result.status = reindex_status::stopped;
      return;
    }
    before += layout.keyed_records();
    if (duplicates.overflowed()) break;   // all keys were counted in the first pass: too many
  }
  check_room(layout, duplicates.keys());
  if (duplicates.overflowed()) throw reindex_failure("its keys could not all be compared");

  std::fill(table.begin(), table.end(), 0);
  table_builder builder(layout, table);
  if (!stream_records(file, layout, [&](const keyed_type& t, std::int64_t first, const std::uint8_t* records,
                                        std::int64_t count) { builder.enter_piece(t, first, records, count); },
                      go_on)) {
    result.status = reindex_status::stopped;
    return;
  }
  result.records = builder.keys();

  // From the first write on, a failure leaves the table half written: the
  // caller says how to mend it.
  write_table(
      file, layout, table,
      [&](std::int64_t done) {
        if (options.progress) options.progress(reindex_stage::slots_written, done, layout.slots);
      },
      result.written);
  result.status = result.written ? reindex_status::rebuilt : reindex_status::already_right;
  if ((result.signal_number = host_pending_signal()) != 0) result.status = reindex_status::stopped;
}

}  // namespace

reindex_result reindex_file(int handle, const reindex_options& options) {
  reindex_result result;
  // Held from the start: a signal is looked at between pieces of records,
  // where the run can stop with nothing written, and not at all while the
  // table is written.
  host_hold_signals();
  switch (host_lock(handle, host_lock_kind::exclusive)) {
    case host_lock_result::taken:
      break;
    case host_lock_result::held_elsewhere:
      result.status = reindex_status::in_use;
      return result;
    case host_lock_result::failed:
      result.message = std::string("it could not be locked: ") + std::strerror(errno);
      return result;
  }
  try {
    rebuild(handle, options, result);
  } catch (const reindex_refusal& e) {
    result.status = reindex_status::refused;
    result.message = e.what();
  } catch (const reindex_failure& e) {
    result.status = reindex_status::failed;
    result.message = e.what();
  } catch (const std::bad_alloc&) {
    result.status = reindex_status::failed;
    result.message = "there is not enough memory";
  }
  return result;
}

}  // namespace kesta
