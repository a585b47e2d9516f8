// Why a rebuild of the hash table does not go on: the file is not fit for
// one (nothing has been written), or the host failed it.
#pragma once

#include <stdexcept>
#include <string>

namespace kesta {

struct reindex_refusal : std::runtime_error {
  explicit reindex_refusal(const std::string& why) : std::runtime_error(why) {}
};

struct reindex_failure : std::runtime_error {
  explicit reindex_failure(const std::string& why) : std::runtime_error(why) {}
};

}  // namespace kesta
