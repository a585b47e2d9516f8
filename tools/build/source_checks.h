// Checks that every part of a JSON source makes: the form of a fault and the
// keys an object may have.
#pragma once

#include <initializer_list>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kesta::dbtool {

// Throws source_error "item: what".
[[noreturn]] void fail(const std::string& item, const std::string& what);

// `value` is an object whose keys are all among `keys`.
void check_keys(const nlohmann::json& value, const std::string& item,
                std::initializer_list<const char*> keys);

}  // namespace kesta::dbtool
