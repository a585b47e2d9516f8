// Where the running program's own file is.
#pragma once

#include <string>

namespace kesta {

// The host folder of the running program's executable, every link resolved
// ("/usr/bin" for /usr/bin/ATLOOK); empty when the host cannot say.
std::string host_program_dir();

}  // namespace kesta
