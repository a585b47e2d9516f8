/*
 * Runs the whole check of one database file: mends interrupted replacements, opens the file, reads
 * its layout, then runs the parts of the check in a fixed order. The parts share one check_state,
 * and their problems pass through a single sink that counts them and adds names before handing
 * them on. The tallies end up in the returned summary.
 */
#include "check/db_check.h"

#include "check/check_state.h"
#include "read/upasswd_file.h"
#include "read/db_file.h"
#include "read/db_layout.h"
#include "build/db_source.h"
#include "build/replace_marker.h"
#include "platform/host_names.h"

namespace kesta::dbtool {

check_summary check_database(const std::string& path, const problem_sink& report, const check_reads& reads) {
  check_summary summary;
  // What a killed writer left is mended first, so that the set is checked
  // as a user will find it; when it cannot be, that is the first problem.
  std::string unmended = mend_replaced_files(path);
  db_file file;
  if (!file.open(path, summary.reason)) return summary;
  summary.readable = true;
  // Stays null until the tables are read, so problems found by read_layout itself go out without
  // names; `counted` holds it by reference and sees the later change.
  const db_layout* names = nullptr;
  auto counted = [&](const problem& found) {
    ++summary.problems;
    problem p = found;
    if (names != nullptr && p.record_type >= 1 && p.record_type <= names->h.NREC)
      p.record_type_name = text_from_bytes(names->record_names[static_cast<std::size_t>(p.record_type)]);
    if (names != nullptr && p.file.empty() && p.field >= 1 && p.field <= names->h.NFLD)
      p.field_name = text_from_bytes(names->field_names[static_cast<std::size_t>(p.field)]);
    report(p);
  };
  // Had to wait for the open: if that fails, the summary carries only the reason for the failure.
  if (!unmended.empty()) counted(problem_of("replace-interrupted", unmended));
  db_layout layout = read_layout(file, counted);
  if (layout.level >= db_layout::TABLES) names = &layout;
  if (layout.level >= db_layout::TABLES) {
    summary.record_types = layout.h.NREC;
    summary.fields = layout.h.NFLD;
    // Entries 0 to NLINK; entry 0 counts only when it names a record type.
    if (layout.h.NLINK >= 0) {
      const link_entry& first = layout.links.front();
      // With NLINK 5 this gives 6 when entry 0 names a type, else 5.
      summary.link_count = layout.h.NLINK + (first.type_a != 0 || first.type_b != 0 ? 1 : 0);
    }
    check_state state{file, layout, counted, {}, {}, false, reads};
    // Record types count from 1, so NREC + 1 entries let r index directly.
    state.types.resize(static_cast<std::size_t>(layout.h.NREC) + 1);
    check_schema(state);
    check_extents(state);
    check_hash_table(state);
    upasswd_protection protection = fields_protected_beside(path, layout.h.NFLD);
    for (int r = 1; r <= layout.h.NREC; ++r) {
      int key = layout.key_field[static_cast<std::size_t>(r)];
      // The range test keeps a bad key number from indexing `fields`; an unreadable upasswd marks
      // every type protected.
      state.types[static_cast<std::size_t>(r)].key_protected =
          protection.read.state == upasswd_read::unreadable ||
          (key >= 1 && key <= layout.h.NFLD && protection.fields[static_cast<std::size_t>(key)]);
    }
    check_records(state);
    check_free_chains(state);
    std::string folder = host_native_folder(path);
    check_companions(state, folder.empty() ? "." : folder);
    summary.records_in_use = state.counts.records_in_use;
    summary.free_records = state.counts.free_records;
    summary.slots_used = state.counts.slots_used;
    summary.slots_deleted = state.counts.slots_deleted;
  }
  // A read failure at any stage overrides `readable`, though problems already reported and counted
  // stay in the summary.
  if (file.failed()) {
    summary.readable = false;
    summary.reason = file.failure();
  }
  return summary;
}

}  // namespace kesta::dbtool
