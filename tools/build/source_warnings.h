// What a source may say but a user should hear about: values create
// accepts that the programs cannot use in full.
#pragma once

#include <string>
#include <vector>

namespace kesta::dbtool {

// Warnings for a source that create accepted, each naming its item: a
// record-type name longer than the 8 characters an ATLOOK request can name.
std::vector<std::string> source_warnings(const std::string& json_text);

}  // namespace kesta::dbtool
