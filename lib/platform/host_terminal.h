// Whether a handle is a terminal: tools show progress only to a person.
#pragma once

namespace kesta {

bool host_is_terminal(int handle);

// True when both handles are open on one and the same terminal: a progress
// line written to one would mix with what is written to the other.
bool host_same_terminal(int first, int second);

}  // namespace kesta
