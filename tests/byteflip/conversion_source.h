// One database source that holds every kind of value the conversion meets:
// 16-bit, 32-bit and text fields (odd lengths, one longer than 512 bytes),
// fields it leaves alone, link values (one entry naming a type twice),
// bytes no field covers, a free chain with a free record off it, a type
// with no record in use, and a volume 0 that starts past block 0.
#pragma once

#include <string>

namespace kesta_test {

// Word offsets of the values the source places, as the test checks them.
constexpr int CUST_TYPE = 1, ORDER_TYPE = 2, EMPTY_TYPE = 3;
constexpr int CUST_LENGTH = 331;            // words
constexpr int CUST_RAW6 = 314, CUST_RAW8 = 318, CUST_HIDDEN = 322;   // 4, 4, 2 words
constexpr int CUST_LINK = 324;              // link 1, type A
constexpr int CUST_SPARE = 330;             // 2 words no field covers
constexpr int ORDER_FIRST_LINK = 7;         // link 1, type B; then link 2 at 13 and 19
constexpr int ORDER_LINK_SAME_B = 19;       // link 2 names ORDER twice: its B values
constexpr int CUST_OFF_CHAIN = 6;           // a free record that is not on the chain

inline std::string conversion_source() {
  return R"({
  "header": {"word0": 4660, "values": [1, 65536, -2, 305419896, 7, 8, 9, 10], "hash_slots": 23,
             "third_table": [1, 2, 3, 4, 5]},
  "volumes": [
    {"number": 0, "base_block": 1,
     "lead_hex": "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "tail_hex": "f1f2f3f4"},
    {"number": 2, "base_block": 65539,
     "lead_hex": "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf", "tail_hex": "e1e2e3e4"}
  ],
  "record_types": [
    {"name": "CUST", "text": "Customers", "key_field": "CUSTNO", "per_extent": 4,
     "record_length": 331, "word4": 196612, "records": [
       {"fields": {"CUSTNO": "C0001", "CITY": "Lisbon", "BALANCE": 1200, "COUNT": 7, "AMOUNT": -70000,
                   "FLAG": 32768, "CODE": 513, "RAW6": "0102030405060708", "RAW8": "1112131415161718",
                   "HIDDEN": "212223"},
        "raw": [{"at": 646, "hex": "0102030405060708090a0b0c"}, {"at": 658, "hex": "a1a2a3a4"}]},
       {"fields": {"CUSTNO": "C0002", "CITY": "Oslo and a long way beyond", "BALANCE": -50,
                   "AMOUNT": 131073, "RAW6": "3132333435363738"},
        "raw": [{"at": 646, "hex": "f0e0d0c0b0a0908070605040"}]},
       {"fields": {"CUSTNO": "C0003", "CITY": "Turku"}, "status": 32768,
        "raw": [{"at": 658, "hex": "b1b2b3b4"}]},
       {"number": 4, "free": true, "next_free": 8},
       {"number": 5, "fields": {"CUSTNO": "C0005", "BALANCE": 65537}},
       {"number": 6, "free": true, "next_free": 5},
       {"number": 7, "fields": {"CUSTNO": "C0007", "CITY": "Gdansk", "AMOUNT": 2147483647}},
       {"number": 8, "free": true}
     ]},
    {"name": "ORDER", "text": "Orders", "key_field": "ORDERNO", "per_extent": 8, "record_length": 24,
     "records": [
       {"fields": {"ORDERNO": "O1", "QTY": 3, "TOTAL": 99999},
        "raw": [{"at": 12, "hex": "0102030405060708090a0b0c"}, {"at": 24, "hex": "1112131415161718191a1b1c"},
                {"at": 36, "hex": "2122232425262728292a2b2c"}]},
       {"fields": {"ORDERNO": "O2", "QTY": -3, "TOTAL": -99999},
        "raw": [{"at": 36, "hex": "3132333435363738393a3b3c"}]}
     ]},
    {"name": "EMPTY", "text": "Nothing in use", "per_extent": 4, "record_length": 8,
     "records": [{"number": 2, "free": true}]}
  ],
  "fields": [
    {"name": "CUSTNO", "string": "Customer number", "record_type": "CUST", "type": 5, "length": 5, "offset": 3},
    {"name": "CITY", "string": "City", "record_type": "CUST", "type": 5, "length": 601, "offset": 6, "word8": 3, "word10": 4},
    {"name": "BALANCE", "string": "Balance", "record_type": "CUST", "type": 4, "offset": 307},
    {"name": "COUNT", "string": "Count", "record_type": "CUST", "type": 1, "offset": 309},
    {"name": "AMOUNT", "string": "Amount", "record_type": "CUST", "type": 2, "offset": 310},
    {"name": "FLAG", "string": "Flag", "record_type": "CUST", "type": 3, "offset": 312},
    {"name": "CODE", "string": "Code", "record_type": "CUST", "type": 7, "offset": 313},
    {"name": "RAW6", "string": "Eight bytes", "record_type": "CUST", "type": 6, "offset": 314},
    {"name": "RAW8", "string": "Eight more", "record_type": "CUST", "type": 8, "offset": 318},
    {"name": "HIDDEN", "string": "Hidden", "record_type": "CUST", "type": 100, "length": 3, "offset": 322},
    {"name": "ORDERNO", "string": "Order numbers", "record_type": "ORDER", "type": 5, "length": 2, "offset": 3},
    {"name": "QTY", "string": "Quantity", "record_type": "ORDER", "type": 1, "offset": 4},
    {"name": "TOTAL", "string": "Total", "record_type": "ORDER", "type": 2, "offset": 5},
    {"name": "NOTE", "string": "Note", "record_type": "EMPTY", "type": 5, "length": 8, "offset": 3},
    {"name": "BIG", "string": "Big", "record_type": "EMPTY", "type": 4, "offset": 7}
  ],
  "links": [
    {"type_a": "CUST", "type_b": "ORDER", "offset_a": 324, "offset_b": 7, "word2": 5, "word4": 6},
    {"type_a": "ORDER", "type_b": "ORDER", "offset_a": 13, "offset_b": 19}
  ]
})";
}

}  // namespace kesta_test
