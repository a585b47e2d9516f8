// A database file as a JSON source that `dbtool create` accepts again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kesta::dbtool {

// Header, volumes, descriptors, schema tables and texts of `file`. Entry 0 of
// the tables is not carried. Throws source_error for a file whose counts do
// not fit its length.
nlohmann::ordered_json dump_image(const std::vector<std::uint8_t>& file);

// Records and hash entries of a file, in the source form that parse_records
// takes: adds "records" to the record types of `dumped` and "hash_entries".
void dump_records(const std::vector<std::uint8_t>& file, nlohmann::ordered_json& dumped);

// The file at `path` as JSON text (indented by 2) that create_database accepts.
// A file whose values create would refuse (an all-zero file, say) is refused
// with create's reason rather than dumped as a source that cannot be built.
std::string dump_database(const std::string& path);

}  // namespace kesta::dbtool
