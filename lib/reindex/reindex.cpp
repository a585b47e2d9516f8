#include "reindex/reindex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/host_files.h"
#include "platform/host_locks.h"
#include "platform/host_signals.h"
#include "reindex/reindex_errors.h"
#include "reindex/reindex_layout.h"
#include "reindex/stop_points.h"
#include "reindex/table_build.h"
#include "reindex/table_write.h"

namespace kesta {

namespace {

constexpr std::int64_t RECORD_CHUNK = 4LL << 20;   // bytes of records read at once

std::string mib(std::int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

// Reads the records of every keyed type, extent by extent in large pieces,
// and enters those in use. False when a signal came first.
bool enter_records(const table_file& file, const reindex_layout& layout, table_builder& builder,
                   const reindex_options& options, reindex_result& result) {
  const std::int64_t total = layout.keyed_records();
  std::int64_t done = 0;
  std::vector<std::uint8_t> chunk;
  for (const keyed_type& t : layout.types) {
    const std::int64_t per_chunk = std::max<std::int64_t>(1, RECORD_CHUNK / t.record_bytes);
    chunk.resize(static_cast<std::size_t>(std::min(per_chunk, std::max<std::int64_t>(t.per_extent, 1)) * t.record_bytes));
    for (std::int64_t first = 1; first <= t.records;) {
      // A piece ends with its extent.
      const std::int64_t in_extent = t.per_extent - (first - 1) % t.per_extent;
      const std::int64_t count = std::min({per_chunk, in_extent, t.records - first + 1});
      file.read_at(t.record_byte(first), chunk.data(), static_cast<std::size_t>(count * t.record_bytes));
      for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* record = chunk.data() + i * t.record_bytes;
        if (get_int16(record) > 0) builder.enter(t, first + i, record + 2 * (REC_KEY - 1));
      }
      first += count;
      done += count;
      if (options.progress) options.progress(reindex_stage::records_read, done, total);
      reindex_stop_point("read");
      if ((result.signal_number = host_pending_signal()) != 0) return false;
    }
  }
  return true;
}

void rebuild(int handle, const reindex_options& options, reindex_result& result) {
  const long size = host_seek(handle, 0, HOST_SEEK_END);
  if (size < 0) throw reindex_failure(std::string("its size could not be found: ") + std::strerror(errno));
  result.file_size = size;
  table_file file(handle, size);
  reindex_layout layout = read_reindex_layout(file);
  result.slots = layout.slots;
  std::unique_ptr<table_builder> builder;
  try {
    builder = std::make_unique<table_builder>(file, layout);
  } catch (const std::bad_alloc&) {
    throw reindex_failure("there is not enough memory for its hash table of " + std::to_string(layout.slots) +
                          " slots (" + mib(layout.slots * SLOT_SIZE) + ")");
  }
  if (!enter_records(file, layout, *builder, options, result)) {
    result.status = reindex_status::stopped;
    return;
  }
  builder->check_room();
  result.records = builder->keys();
  // From the first write on, a failure leaves the table half written: the
  // caller says how to mend it.
  write_table(
      file, layout, builder->table(),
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
