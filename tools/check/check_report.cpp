/*
 * Turns problems and the summary of a check into text lines or one JSON object, and the summary
 * into an exit status. Both forms leave out the parts of a problem that are not set, told by a
 * negative number, a zero or an empty string, depending on the part. The JSON is written piece by
 * piece: the constructor opens the object, add appends one problem at a time, and finish closes
 * it, so finish has to come last and once. Between these calls only the stream and first_ are
 * kept.
 */
#include "check/check_report.h"

#include <nlohmann/json.hpp>

#include "platform/host_names.h"

namespace kesta::dbtool {

namespace {

std::string file_of(const std::string& path, const problem& p) {
  if (p.file.empty()) return path;
  return host_native_join(host_native_folder(path), p.file);
}

std::string plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Paths may hold bytes that are not UTF-8: those become U+FFFD.
std::string json_text(const nlohmann::ordered_json& j) {
  // The library's default handler throws on bytes that are not UTF-8, which would break off the
  // JSON halfway.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

// For a problem in upasswd at byte 102 with record 3, the line is the path of upasswd, then ":
// byte 102: record 3: " and the message.
std::string problem_line(const std::string& path, const problem& p) {
  std::string line = file_of(path, p);
  // Offsets, extents, slots and links count from 0, so a negative number means unset; record
  // types, records and fields count from 1, so 0 does.
  if (p.offset >= 0) line += ": byte " + std::to_string(p.offset);
  std::string where;
  auto add = [&](const std::string& part) { where += (where.empty() ? "" : ", ") + part; };
  if (p.record_type > 0)
    add("record type " + std::to_string(p.record_type) +
        (p.record_type_name.empty() ? "" : " (" + p.record_type_name + ")"));
  if (p.extent >= 0) add("extent " + std::to_string(p.extent));
  if (p.record > 0) add("record " + std::to_string(p.record));
  if (p.slot >= 0) add("slot " + std::to_string(p.slot));
  if (p.field > 0)
    add("field " + std::to_string(p.field) + (p.field_name.empty() ? "" : " (" + p.field_name + ")"));
  if (p.link >= 0) add("link " + std::to_string(p.link));
  if (!where.empty()) line += ": " + where;
  return line + ": " + p.message;
}

std::string summary_line(const std::string& path, const check_summary& s) {
  std::string line = path + ": ";
  line += s.problems == 0 ? "no problems found" : plural(s.problems, "problem", "problems") + " found";
  line += " (" + plural(s.record_types, "record type", "record types") + ", " +
          plural(s.fields, "field", "fields") + ", " + plural(s.records_in_use, "record", "records") +
          " in use, " + plural(s.free_records, "free record", "free records") + ", " +
          plural(s.slots_used, "hash slot", "hash slots") + " used, " +
          plural(s.slots_deleted, "deleted", "deleted") + ")";
  return line;
}

json_check_writer::json_check_writer(std::FILE* out, const std::string& path) : out_(out) {
  std::fprintf(out_, "{\"file\": %s, \"problems\": [", json_text(path).c_str());
}

void json_check_writer::add(const problem& p) {
  nlohmann::ordered_json j;
  j["kind"] = p.kind;
  if (!p.file.empty()) j["file"] = p.file;
  if (p.offset >= 0) j["offset"] = p.offset;
  if (p.record_type > 0) j["record_type"] = p.record_type;
  if (!p.record_type_name.empty()) j["record_type_name"] = p.record_type_name;
  if (p.extent >= 0) j["extent"] = p.extent;
  if (p.record > 0) j["record"] = p.record;
  if (p.slot >= 0) j["slot"] = p.slot;
  if (p.field > 0) j["field"] = p.field;
  if (!p.field_name.empty()) j["field_name"] = p.field_name;
  if (p.link >= 0) j["link"] = p.link;
  j["message"] = p.message;
  // The comma goes before each problem but the first, since add cannot know whether another will
  // follow.
  std::fprintf(out_, "%s\n  %s", first_ ? "" : ",", json_text(j).c_str());
  first_ = false;
}

void json_check_writer::finish(const check_summary& s, int status, std::int64_t not_shown) {
  nlohmann::ordered_json j;
  j["problems"] = s.problems;
  j["record_types"] = s.record_types;
  j["fields"] = s.fields;
  j["link_count"] = s.link_count;
  j["records_in_use"] = s.records_in_use;
  j["free_records"] = s.free_records;
  j["slots_used"] = s.slots_used;
  j["slots_deleted"] = s.slots_deleted;
  // With no problems the array closes on the same line as "[]"; otherwise the bracket gets its own
  // line.
  std::fprintf(out_, "%s],\n", first_ ? "" : "\n ");
  if (not_shown > 0) std::fprintf(out_, " \"problems_not_shown\": %lld,\n", static_cast<long long>(not_shown));
  std::fprintf(out_, " \"summary\": %s,\n \"status\": %d", json_text(j).c_str(), status);
  // The reason is written only for a database that could not be read; it goes through json_text to
  // be quoted and escaped.
  if (!s.readable) std::fprintf(out_, ", \"error\": %s", json_text(s.reason).c_str());
  std::fprintf(out_, "}\n");
}

int check_status(const check_summary& s) {
  // Tested first, so an unreadable database gives 2 whatever its problem count.
  if (!s.readable) return 2;
  return s.problems == 0 ? 0 : 1;
}

}  // namespace kesta::dbtool
