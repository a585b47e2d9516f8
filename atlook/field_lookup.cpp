/*
 * Answers field lookups from two hash maps filled from the loaded dictionary: record name to type
 * number, then type number plus field name to field number. build must run first, since empty maps
 * find nothing; lookup_request cuts both names out of the raw bytes and hands them to lookup. The
 * map keys are views, so the dictionary's name texts must stay in place while the index is used.
 */
#include "field_lookup.h"

#include <cstring>

#include "dict/dictionary.h"

namespace kesta {

namespace {

// The text of a NUL-terminated name within `width` bytes; false when the
// name has no NUL there.
bool name_within(const unsigned char* at, std::size_t width, std::string_view& name) {
  const void* nul = std::memchr(at, 0, width);
  if (nul == nullptr) return false;
  name = std::string_view(reinterpret_cast<const char*>(at),
                          static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - at));
  return true;
}

}  // namespace

void field_index::build() {
  record_types_.clear();
  fields_.clear();
  // Ascending order with emplace keeps the lowest number for every name.
  for (int r = 1; r <= dict.NREC; ++r) {
    std::string_view name = dict.record_names.entries[static_cast<std::size_t>(r)];
    if (!name.empty()) record_types_.emplace(name, r);
  }
  for (int r = 1; r <= dict.NREC; ++r) {
    const field_span& span = dict.field_range[static_cast<std::size_t>(r)];
    for (int f = span.first; f != 0 && f <= span.last; ++f) {
      const field_entry& e = dict.fields[static_cast<std::size_t>(f)];
      // Field ranges of different types can overlap, so fields of other types are skipped. A
      // hidden field must be skipped before emplace, or it would take the name from a later
      // visible one.
      if (e.record_type != r || e.type_code == TYPE_HIDDEN) continue;
      std::string_view name = dict.field_names.entries[static_cast<std::size_t>(f)];
      if (!name.empty()) fields_.emplace(field_key{r, name}, f);
    }
  }
}

int field_index::lookup(std::string_view record_name, std::string_view field_name) const {
  auto type = record_types_.find(record_name);
  if (type == record_types_.end()) return NOT_FOUND;
  // Only the lowest type of that name is searched; a later namesake is not tried.
  auto field = fields_.find(field_key{type->second, field_name});
  return field == fields_.end() ? NOT_FOUND : field->second;
}

int field_index::lookup_request(const unsigned char* request) const {
  std::string_view record_name, field_name;
  if (!name_within(request + REQ_RECORD_NAME, REQ_RECORD_NAME_WIDTH, record_name) ||
      !name_within(request + REQ_FIELD_NAME, REQ_FIELD_NAME_WIDTH, field_name))
    return NOT_FOUND;
  return lookup(record_name, field_name);
}

}  // namespace kesta
