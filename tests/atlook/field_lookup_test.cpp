// ATLOOK's index against the plain scan of the dictionary it stands for, on
// names of every length around the request widths and the word size, names
// that are prefixes of each other, bytes that look like a NUL to a careless
// word test, repeated names and hidden fields; requests with every filler
// after the NULs, and without a NUL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "field_lookup.h"

namespace {

using namespace kesta;

// The rule: the lowest record type of the name, then the lowest field of it
// in its range that is not of type code 100; a name without a NUL in its
// width, or empty, names nothing.
int scanned(const unsigned char* request) {
  const char* record = reinterpret_cast<const char*>(request + REQ_RECORD_NAME);
  const char* field = reinterpret_cast<const char*>(request + REQ_FIELD_NAME);
  if (std::memchr(record, 0, REQ_RECORD_NAME_WIDTH) == nullptr || std::memchr(field, 0, REQ_FIELD_NAME_WIDTH) == nullptr ||
      *record == 0 || *field == 0)
    return NOT_FOUND;
  for (int r = 1; r <= dict.NREC; ++r) {
    if (std::strcmp(dict.record_names.entries[static_cast<std::size_t>(r)], record) != 0) continue;
    const field_span& span = dict.field_range[static_cast<std::size_t>(r)];
    for (int f = span.first; f != 0 && f <= span.last; ++f) {
      const field_entry& e = dict.fields[static_cast<std::size_t>(f)];
      if (e.record_type == r && e.type_code != TYPE_HIDDEN &&
          std::strcmp(dict.field_names.entries[static_cast<std::size_t>(f)], field) == 0)
        return f;
    }
    return NOT_FOUND;
  }
  return NOT_FOUND;
}

struct dictionary_maker {
  std::vector<std::string> texts;

  // Record types named `records` (1 on); field f of record type types[f],
  // named names[f], hidden when hidden[f]; each range from the type's first
  // field to its last, so that ranges interleave.
  void make(const std::vector<std::string>& records, const std::vector<std::string>& names,
            const std::vector<int>& types, const std::vector<bool>& hidden) {
    dict = data_dictionary{};
    texts.clear();
    texts.reserve(records.size() + names.size());
    dict.NREC = static_cast<std::int16_t>(records.size());
    dict.NFLD = static_cast<std::int16_t>(names.size());
    dict.record_names.entries.assign(records.size() + 1, "");
    dict.field_names.entries.assign(names.size() + 1, "");
    dict.fields.assign(names.size() + 1, {});
    dict.field_range.assign(records.size() + 1, {0, 0});
    for (std::size_t r = 0; r < records.size(); ++r) {
      texts.push_back(records[r]);
      dict.record_names.entries[r + 1] = texts.back().c_str();
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto f = static_cast<std::int16_t>(i + 1);
      texts.push_back(names[i]);
      dict.field_names.entries[i + 1] = texts.back().c_str();
      auto r = static_cast<std::int16_t>(types[i]);
      dict.fields[i + 1] = {r, static_cast<std::int16_t>(hidden[i] ? TYPE_HIDDEN : 5), 10, 5, 0, 0};
      field_span& span = dict.field_range[static_cast<std::size_t>(r)];
      if (span.first == 0) span.first = f;
      span.last = f;
    }
  }
};

std::string repeated(std::size_t n, char c) { return std::string(n, c); }

TEST(field_lookup, every_request_is_answered_as_the_scan_answers_it) {
  // Record names of 0 to 9 bytes; a repeated name (types 2 and 6), whose
  // second type's fields are never found; bytes 0x01, 0x80 and 0xFF.
  std::vector<std::string> records = {"A",          "AB",       "ABCDEFG", "ABCDEFGH", "ABCDEFGHI", "AB",
                                      "\x01\x80\xff", "",         "X\x01"};
  std::vector<std::string> names, probes;
  std::vector<int> types;
  std::vector<bool> hidden;
  const char fills[] = {'F', '\x01', '\x80', '\xff'};
  for (std::size_t length : {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 40, 43, 44, 45, 46}) {
    for (char fill : fills) {
      std::string name = repeated(length, fill);
      for (int r = 1; r <= static_cast<int>(records.size()); ++r) {
        names.push_back(name);
        types.push_back(r);
        hidden.push_back(false);
      }
      probes.push_back(name);
      probes.push_back(name.substr(0, length - 1));   // a prefix of it
      probes.push_back(name + "Z");
    }
  }
  // A hidden field before a visible one of the same name, and one alone.
  for (auto [name, hide] : {std::pair{"TWICE", true}, {"TWICE", false}, {"HIDDEN", true}}) {
    names.push_back(name);
    types.push_back(1);
    hidden.push_back(hide);
    probes.push_back(name);
  }
  probes.push_back("");
  dictionary_maker maker;
  maker.make(records, names, types, hidden);
  field_index index;
  index.build();

  std::vector<std::string> record_probes = records;
  for (const std::string& r : records) {
    record_probes.push_back(r + "Z");
    if (!r.empty()) record_probes.push_back(r.substr(0, r.size() - 1));
  }
  int found = 0, checked = 0;
  for (const std::string& record : record_probes) {
    for (const std::string& field : probes) {
      for (int filler : {0x00, int{'q'}, 0xFF, 0x01}) {
        // Names cut to their widths, with their NUL where it fits: a name
        // that fills its width has none.
        unsigned char request[REQUEST_SIZE];
        std::memset(request, filler, sizeof request);
        std::size_t r = std::min<std::size_t>(record.size(), REQ_RECORD_NAME_WIDTH);
        std::size_t f = std::min<std::size_t>(field.size(), REQ_FIELD_NAME_WIDTH);
        std::memcpy(request + REQ_RECORD_NAME, record.data(), r);
        if (r < REQ_RECORD_NAME_WIDTH) request[REQ_RECORD_NAME + r] = 0;
        std::memcpy(request + REQ_FIELD_NAME, field.data(), f);
        if (f < REQ_FIELD_NAME_WIDTH) request[REQ_FIELD_NAME + f] = 0;
        int expected = scanned(request);
        ASSERT_EQ(index.lookup_request(request), expected)
            << "record \"" << record << "\" field length " << field.size() << " filler " << int(filler);
        found += expected != NOT_FOUND;
        ++checked;
      }
    }
  }
  // The rows reach both answers, in quantity.
  EXPECT_GT(found, 500);
  EXPECT_GT(checked - found, 5000);
}

TEST(field_lookup, an_empty_dictionary_finds_nothing) {
  dictionary_maker maker;
  maker.make({}, {}, {}, {});
  field_index index;
  index.build();
  unsigned char request[REQUEST_SIZE] = {'A', 0};
  request[REQ_FIELD_NAME] = 'B';
  EXPECT_EQ(index.lookup_request(request), NOT_FOUND);
}

}  // namespace
