// Checks that every part of a JSON source makes.
#include "build/source_checks.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "build/db_source.h"

namespace kesta::dbtool {

void fail(const std::string& item, const std::string& what) {
  throw source_error(item + ": " + what);
}

// Missing keys pass; the first key outside the list throws.
void check_keys(const nlohmann::json& value, const std::string& item,
                std::initializer_list<const char*> keys) {
  // Must come first: items() also walks an array, giving its indexes as keys, and the fault would
  // then name an unknown key "0".
  if (!value.is_object()) fail(item, "must be an object");
  for (const auto& entry : value.items())
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return entry.key() == k; }))
      fail(item, "unknown key \"" + entry.key() + "\"");
}

}  // namespace kesta::dbtool
