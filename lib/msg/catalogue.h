// The message catalogue: numbered texts of the installation, read once and
// looked up when they are shown.
#pragma once

#include <cstdint>
#include <string>

namespace kesta {

// Size of the result buffer: 98 characters and the terminator.
constexpr int MSG_TEXT_SIZE = 99;

// Size of the buffer that holds $KESTA "/kesta.msg".
constexpr int MSG_PATH_SIZE = 226;

// Text of message `number` from $KESTA/kesta.msg, or "Message number N."
// when the catalogue or the entry is missing. Never fails. The text lives in
// one static buffer that the next call overwrites.
const char* msg_text(std::int16_t number);

// Empty when the catalogue is open (it is opened if it can be); otherwise
// one line that says it was not found and where it was looked for.
std::string msg_catalogue_problem();

// Forgets the catalogue read before, then reads `path` whole, once, in text
// mode: only a plain file of at most 1 MiB (a name the system chooses, see
// core/search_path.h OPEN_CHOSEN). Returns 1 when it was read, 0 if not
// (msg_catalogue_problem says why).
int msg_open(const char* path);

}  // namespace kesta
