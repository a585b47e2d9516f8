/*
 * Parses the source text again on its own and collects warnings without stopping at malformed
 * parts, which it passes over.
 */
#include "build/source_warnings.h"

#include <nlohmann/json.hpp>

#include "build/db_source.h"

namespace kesta::dbtool {

namespace {

// A request holds the record-type name in 9 bytes, NUL-terminated.
constexpr std::size_t REQUEST_RECORD_NAME_MAX = 8;

}  // namespace

std::vector<std::string> source_warnings(const std::string& json_text) {
  std::vector<std::string> warnings;
  // With exceptions off, bad JSON gives a discarded value, which is no object, so the list comes
  // back empty.
  nlohmann::json source = nlohmann::json::parse(json_text, nullptr, false);
  if (!source.is_object()) return warnings;
  auto types = source.find("record_types");
  if (types == source.end() || !types->is_array()) return warnings;
  for (std::size_t i = 0; i < types->size(); ++i) {
    const nlohmann::json& type = (*types)[i];
    if (!type.is_object() || !type.contains("name") || !type["name"].is_string()) continue;
    std::string item = "record_types[" + std::to_string(i) + "].name";
    // The length that counts is that of the converted bytes, not of the JSON text.
    std::string name = bytes_from_text(type["name"].get<std::string>(), item);
    // Eight bytes still leave room for the NUL; nine do not.
    if (name.size() <= REQUEST_RECORD_NAME_MAX) continue;
    warnings.push_back(item + ": \"" + type["name"].get<std::string>() + "\" has " +
                       std::to_string(name.size()) +
                       " characters; a request names at most 8, so ATLOOK never finds it");
  }
  return warnings;
}

}  // namespace kesta::dbtool
