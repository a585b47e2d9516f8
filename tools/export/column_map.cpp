#include "export/column_map.h"

#include "build/db_source.h"
#include "format/upasswd_record.h"
#include "platform/host_names.h"
#include "read/upasswd_file.h"

namespace kesta::dbtool {

namespace {

constexpr int LINK_VALUES = 3;   // int32 values a record holds per link

}  // namespace

std::vector<bool> protected_fields(const std::string& path, int nfld) {
  std::vector<bool> protect(static_cast<std::size_t>(nfld) + 1, false);
  std::string upasswd = host_native_join(host_native_folder(path), "upasswd");
  upasswd_read read = read_upasswd(upasswd, [&](std::int64_t, std::int64_t, const std::uint8_t* record) {
    long n = upasswd_field(record);
    if (upasswd_sets_password(record) && n <= nfld) protect[static_cast<std::size_t>(n)] = true;
  });
  if (read.state == upasswd_read::unreadable)
    throw source_error("cannot read " + upasswd + ": " + read.reason +
                       "; the fields it protects are not known, so nothing is exported (--all exports every field)");
  return protect;
}

table_plan plan_of(const db_layout& l, int r, const std::vector<bool>& hidden, bool links) {
  table_plan plan;
  plan.shape.number = r;
  plan.shape.name = l.record_names[static_cast<std::size_t>(r)];
  plan.shape.text = l.record_texts[static_cast<std::size_t>(r)];
  for (int f = 1; f <= l.h.NFLD; ++f) {
    const field_entry& e = l.fields[static_cast<std::size_t>(f)];
    if (e.record_type != r || hidden[static_cast<std::size_t>(f)]) continue;
    const std::string& name = l.field_names[static_cast<std::size_t>(f)];
    plan.shape.columns.push_back({name.empty() ? "field " + std::to_string(f) : name, e.type_code, ""});
    plan.sources.push_back({f, 0});
  }
  if (!links) return plan;
  for (int i = 0; i <= l.h.NLINK; ++i) {
    const link_entry& e = l.links[static_cast<std::size_t>(i)];
    for (int side = 0; side < 2; ++side) {
      int mine = side == 0 ? e.type_a : e.type_b, other = side == 0 ? e.type_b : e.type_a;
      if (mine != r) continue;
      std::string other_name = other >= 1 && other <= l.h.NREC ? l.record_names[static_cast<std::size_t>(other)]
                                                               : "record type " + std::to_string(other);
      for (int j = 0; j < LINK_VALUES; ++j) {
        std::string name = "link" + std::to_string(i) + (side == 0 ? "_a" : "_b") + std::to_string(j + 1);
        plan.shape.columns.push_back({name, 0, "link " + std::to_string(i) + " with " + other_name});
        plan.sources.push_back({0, (side == 0 ? e.offset_a : e.offset_b) + 2 * j});
      }
    }
  }
  return plan;
}

export_value column_value(const db_layout& l, const column_source& c, const std::uint8_t* bytes,
                          std::int64_t record_words) {
  if (c.field == 0) {
    if (c.word_offset < 1 || c.word_offset + 1 > record_words) return {};
    export_value v = decode_field(2, bytes + 2 * (c.word_offset - 1), 4);
    return v.number == 0 ? export_value{} : v;
  }
  const field_entry& e = l.fields[static_cast<std::size_t>(c.field)];
  int size = field_storage_size(e.type_code, e.length);
  if (size < 1 || e.word_offset < 1 || e.word_offset + (size + 1) / 2 - 1 > record_words) return {};
  return decode_field(e.type_code, bytes + 2 * (e.word_offset - 1), size);
}

}  // namespace kesta::dbtool
