// A database file as a JSON source that `dbtool create` accepts again.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace kesta::dbtool {

// Header, volumes, descriptors, schema tables and texts of `file`. Entry 0 of
// the tables is not carried. Throws source_error for a file whose counts do
// not fit its length.
nlohmann::ordered_json dump_image(const std::vector<std::uint8_t>& file);

}  // namespace kesta::dbtool
