// Whether a handle is a terminal: tools show progress only to a person.
#pragma once

namespace kesta {

bool host_is_terminal(int handle);

}  // namespace kesta
