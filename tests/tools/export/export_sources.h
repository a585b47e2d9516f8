// Database sources that show every column the export makes, for the tests
// of the export and of the readers that must show the same columns.
#pragma once

namespace kesta_test {

// Every type code, a link to another type, a protected field, an empty type 3,
// a field that does not fit its record.
inline const char* const all_types_source = R"({
  "record_types": [
    {"name": "ALL", "text": "Every type", "records": [
      {"fields": {"N1": -7, "N2": -70000, "D3": 5, "M4": 2147483647, "T": "caf\u0082 ", "B6": "0102",
                  "N7": 65535, "B8": "ff", "H": "abcdef", "PAY": 9},
       "raw": [{"at": 46, "hex": "0200000000000000ffffffff"}]},
      {"number": 3, "fields": {"D3": 32768}},
      {"free": true}]},
    {"name": "ORDER", "records": [{"fields": {"QTY": 1}}, {"fields": {"QTY": 2}}]}],
  "fields": [{"name": "N1", "record_type": 1, "type": 1}, {"name": "N2", "record_type": 1, "type": 2},
             {"name": "D3", "record_type": 1, "type": 3}, {"name": "M4", "record_type": 1, "type": 4},
             {"name": "T", "record_type": 1, "type": 5, "length": 5}, {"name": "B6", "record_type": 1, "type": 6},
             {"name": "N7", "record_type": 1, "type": 7}, {"name": "B8", "record_type": 1, "type": 8},
             {"name": "H", "record_type": 1, "type": 100, "length": 3},
             {"name": "PAY", "record_type": 1, "type": 1},
             {"name": "QTY", "record_type": 2, "type": 1}],
  "links": [{"type_a": "ALL", "type_b": "ORDER", "offset_a": 24, "offset_b": 4}],
  "upasswd": [{"field": 10, "password": "secret"}]
})";

}  // namespace kesta_test
