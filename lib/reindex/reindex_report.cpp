/*
 * Turns the result of a run into one line of text and, while a run goes on, keeps a percentage
 * line that rewrites itself on a stream. The text is chosen by status, and for failed and stopped
 * runs also by `written`, which decides whether the file is described as untouched. The progress
 * line remembers the last stage and percentage shown, so frequent calls print only when the figure
 * moves.
 */
#include "reindex/reindex_report.h"

namespace kesta {

bool reindex_succeeded(const reindex_result& result) {
  return result.status == reindex_status::rebuilt || result.status == reindex_status::already_right;
}

std::string reindex_report(const reindex_result& r, const std::string& file, const std::string& again) {
  const std::string mend = "; the table is derived from the records, so running " + again + " again mends it";
  switch (r.status) {
    case reindex_status::rebuilt:
      return file + ": hash table rebuilt: " + std::to_string(r.records) + " keyed records in " +
             std::to_string(r.slots) + " slots";
    case reindex_status::already_right:
      return file + ": the hash table was already right (" + std::to_string(r.records) + " keyed records in " +
             std::to_string(r.slots) + " slots): nothing written";
    case reindex_status::in_use:
      return file + " is in use by another program: nothing was changed; try again once it has finished";
    case reindex_status::refused:
      return file + ": " + r.message + " (nothing was written)";
    case reindex_status::failed:
      if (!r.written) return file + ": " + r.message + " (nothing was written)";
      return file + ": " + r.message + ": the hash table is left half written" + mend;
    case reindex_status::stopped:
      if (!r.written) return "stopped by a signal before anything was written: " + file + " is as it was";
      return "stopped by a signal: the hash table of " + file + " was finished and put on the disk first" +
             " (should a run ever stop half-way, running " + again + " again mends the table)";
  }
  // Reached only when the status holds none of the listed values.
  return file;
}

void reindex_progress::show(reindex_stage stage, std::int64_t done, std::int64_t total) {
  // Rounded down, so 100 appears only for a complete stage: 999 of 1000 gives 99. An empty stage
  // (total 0) counts as complete and is never divided by.
  const int percent = total > 0 && done < total ? static_cast<int>(100 * done / total) : 100;
  // Within a stage the line only goes forward.
  if (static_cast<int>(stage) == stage_ && percent <= percent_) return;
  if (static_cast<int>(stage) != stage_ && open_) std::fputc('\n', stream_);
  stage_ = static_cast<int>(stage);
  percent_ = percent;
  // The carriage return overwrites the line in place. Percentages only grow within a stage, so no
  // tail of a longer text is left behind. With no newline written, the flush below makes it appear
  // at once.
  std::fprintf(stream_, "\r%s: %s %d%%", program_.c_str(),
               stage == reindex_stage::records_read ? "records read" : "slots written", percent);
  std::fflush(stream_);
  open_ = true;
}

void reindex_progress::finish() {
  if (open_) std::fputc('\n', stream_);
  open_ = false;
}

}  // namespace kesta
