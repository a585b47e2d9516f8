// Database open: the input is the database file, opened as file.db or, when
// the low bit of header word 0 (which nothing interprets) is set, as the
// dictionary database kesta.db; ATLOOK's text tables first, then all of
// them. Then ATLOOK's lookups: every name pair the file holds, checked
// against the plain scan of the dictionary, and requests cut from the input.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "field_lookup.h"
#include "fuzz_input.h"
#include "format/layout.h"

namespace {

using namespace kesta;

constexpr int NAMES_CHECKED = 64;
constexpr int REQUESTS_CUT = 32;

// The rule the index stands for: the lowest record type of the name, then
// the lowest field of it in its range that is not of type code 100.
int scanned(std::string_view record_name, std::string_view field_name) {
  if (record_name.empty() || field_name.empty()) return NOT_FOUND;
  for (int r = 1; r <= dict.NREC; ++r) {
    if (record_name != dict.record_names.entries[static_cast<std::size_t>(r)]) continue;
    const field_span& span = dict.field_range[static_cast<std::size_t>(r)];
    for (int f = span.first; f != 0 && f <= span.last; ++f) {
      const field_entry& e = dict.fields[static_cast<std::size_t>(f)];
      if (e.record_type == r && e.type_code != TYPE_HIDDEN &&
          field_name == dict.field_names.entries[static_cast<std::size_t>(f)])
        return f;
    }
    return NOT_FOUND;
  }
  return NOT_FOUND;
}

void look_up_everything(const std::uint8_t* data, std::size_t size) {
  field_index index;
  index.build();
  for (int r = 1; r <= dict.NREC && r <= NAMES_CHECKED; ++r) {
    std::string_view record_name = dict.record_names.entries[static_cast<std::size_t>(r)];
    for (int f = 1; f <= dict.NFLD && f <= NAMES_CHECKED; ++f) {
      std::string_view field_name = dict.field_names.entries[static_cast<std::size_t>(f)];
      // The pair as a request carries it, the bytes after each NUL not zero.
      if (record_name.size() >= REQ_RECORD_NAME_WIDTH || field_name.size() >= REQ_FIELD_NAME_WIDTH) continue;
      unsigned char request[REQUEST_SIZE];
      std::memset(request, 'q', sizeof request);
      std::memcpy(request + REQ_RECORD_NAME, record_name.data(), record_name.size());
      request[REQ_RECORD_NAME + record_name.size()] = 0;
      std::memcpy(request + REQ_FIELD_NAME, field_name.data(), field_name.size());
      request[REQ_FIELD_NAME + field_name.size()] = 0;
      if (index.lookup_request(request) != scanned(record_name, field_name))
        kesta_fuzz::check_failed("ATLOOK's index and the dictionary scan disagree");
    }
  }
  for (int i = 0; i < REQUESTS_CUT && (i + 1) * REQUEST_SIZE <= static_cast<int>(size); ++i)
    index.lookup_request(data + i * REQUEST_SIZE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kesta_fuzz::reset_library();
  const char* name = size > 0 && (data[0] & 1) != 0 ? "kesta.db" : "file.db";
  kesta_fuzz::write_scratch(name, data, size);
  kesta_fuzz::run_input([&] {
    db_open(name, LOAD_FIELD_NAMES | LOAD_RECORD_NAMES);
    db_open("file.db", LOAD_ALL_TEXTS);
    look_up_everything(data, size);
  });
  return 0;
}
