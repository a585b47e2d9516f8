/*
 * Builds one small database, file.db under the path scratch() gives, from a schema and records
 * held as JSON text. ensure_fixed_database can be called before each use, as calls after a
 * successful build return at once.
 */
#include "fixed_database.h"

#include "build/db_create.h"
#include "fuzz_input.h"

namespace kesta_fuzz {
namespace {

// Records, fields and links refer to one another by name, so a renamed type or field must be
// changed everywhere. NOTE has neither fields nor records, record 3 of CUST is free, and C2 leaves
// SINCE out.
const char* const source = R"({
  "header": {"hash_slots": 17},
  "record_types": [
    {"name": "CUST", "text": "Customers", "key_field": "CUSTNO", "per_extent": 4,
     "records": [{"fields": {"CUSTNO": "C1", "CITY": "Oslo", "SINCE": 1986}},
                 {"fields": {"CUSTNO": "C2", "CITY": "Lima"}}, {"number": 3, "free": true}]},
    {"name": "ORDER", "text": "Orders", "records": [{"fields": {"QTY": 3, "TOTAL": 12345}}]},
    {"name": "NOTE", "text": "Notes"},
    {"name": "PART", "key_field": "PARTNO", "records": [{"fields": {"PARTNO": "P7"}}]}],
  "fields": [
    {"name": "CUSTNO", "record_type": "CUST", "type": 5, "length": 2, "string": "Customer"},
    {"name": "CITY", "record_type": "CUST", "type": 5, "length": 12, "string": "City"},
    {"name": "SINCE", "record_type": "CUST", "type": 3, "string": "Since"},
    {"name": "QTY", "record_type": "ORDER", "type": 1, "string": "Quantity"},
    {"name": "TOTAL", "record_type": "ORDER", "type": 4, "string": "Total"},
    {"name": "WHEN", "record_type": "ORDER", "type": 7, "string": "When"},
    {"name": "PRICE", "record_type": "ORDER", "type": 8, "string": "Price"},
    {"name": "PARTNO", "record_type": "PART", "type": 5, "length": 2, "string": "Part"},
    {"name": "RAW", "record_type": "PART", "type": 100, "length": 3, "string": "Raw"}],
  "links": [{"type_a": "CUST", "type_b": "ORDER"}]
})";

}  // namespace

void ensure_fixed_database() {
  static bool built = false;
  if (built) return;
  kesta::dbtool::create_database(source, (scratch() / "file.db").string());
  // Set only after the build, so an exception from it leaves the next call to try again.
  built = true;
}

}  // namespace kesta_fuzz
