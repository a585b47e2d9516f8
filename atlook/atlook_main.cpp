// ATLOOK request_file answer_file: one 4-byte answer (type code, declared
// length) per 54-byte field lookup request.
#include <cstring>
#include <new>
#include <vector>

#include "core/reporting.h"
#include "core/search_path.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"
#include "field_lookup.h"
#include "platform/host_handles.h"
#include "platform/host_processes.h"

namespace {

using namespace kesta;

constexpr const char* HELP =
    "usage: ATLOOK request_file answer_file\n"
    "Answers each 54-byte request of request_file (a record-type name in 9 bytes,\n"
    "a field name in 45, NUL padded) with 4 bytes in answer_file: the field's type\n"
    "code and declared length, type -1 when it is not found. The database is\n"
    "file.db, or the name in DBNAME, in DBPATH, then in the current directory.\n"
    "Status: 0 every request answered; 1 to 53 the size of an incomplete last\n"
    "request; 1 a file that cannot be opened; 99 the database cannot be opened.\n"
    "ATLOOK -version prints the version line.\n";

// Requests are read, and answers written, many at a time; the outcome is
// that of reading one request after the other.
constexpr int REQUESTS_PER_READ = 4096;

// Answers every whole request; returns the result of the last read: 0 at
// the end of the file, the size of an incomplete last request, or -1.
// `failed` is set when answers could not be written: the run must not say 0.
int answer_requests(int requests, int answers, const field_index& index, bool& failed) {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(REQUEST_SIZE) * REQUESTS_PER_READ);
  std::vector<unsigned char> out(static_cast<std::size_t>(ANSWER_SIZE) * REQUESTS_PER_READ);
  std::size_t held = 0;
  std::int16_t last_length = 0;   // a not-found first request answers length 0
  for (;;) {
    int got = host_read(requests, buffer.data() + held, static_cast<unsigned>(buffer.size() - held));
    if (got < 0) return -1;
    held += static_cast<std::size_t>(got);
    std::size_t at = 0;
    unsigned char* answer = out.data();
    for (; held - at >= static_cast<std::size_t>(REQUEST_SIZE); at += REQUEST_SIZE, answer += ANSWER_SIZE) {
      int field = index.lookup_request(buffer.data() + at);
      std::int16_t type_code = -1;
      if (field != NOT_FOUND) {
        const field_entry& e = dict.fields[static_cast<std::size_t>(field)];
        type_code = e.type_code;
        last_length = e.length;
      }
      std::memcpy(answer, &type_code, 2);
      std::memcpy(answer + 2, &last_length, 2);
    }
    auto bytes = static_cast<unsigned>(answer - out.data());
    if (bytes > 0 && host_write(answers, out.data(), bytes) != static_cast<int>(bytes)) failed = true;
    std::memmove(buffer.data(), buffer.data() + at, held - at);
    held -= at;
    if (got == 0) return static_cast<int>(held);
  }
}

}  // namespace

KESTA_MEMORY_EXHAUSTED_REPORT("ATLOOK: Insufficient memory", 99);

int main(int argc, char** argv) try {
  check_version_option(argc, argv);
  check_help_option(argc, argv, HELP);
  set_program_name("ATLOOK");
  // The dictionary is read under a shared lock: no writer of the system
  // changes the database while it is loaded.
  db_open_lock_shared(nullptr);
  db_open("file.db", LOAD_FIELD_NAMES | LOAD_RECORD_NAMES);

  if (argc < 2) terminate(1);
  // Read only: ATLOOK never writes its requests, which may be a read-only
  // file or a pipe (opened read-write, the pipe would never end).
  int requests = open_registered(argv[1], HOST_O_RDONLY, OPEN_BINARY);
  if (requests == -1) terminate(1);

  if (argc < 3) terminate(1);
  int created = open_registered(argv[2], HOST_O_RDWR | HOST_O_CREAT | HOST_O_TRUNC, OPEN_BINARY,
                                HOST_S_IREAD | HOST_S_IWRITE);
  if (created == -1) terminate(1);
  close_handle(created);
  int answer_handle = open_registered(argv[2], HOST_O_RDWR, OPEN_BINARY);
  if (answer_handle == -1) terminate(1);

  field_index index;
  index.build();
  bool failed = false;
  int last_read = answer_requests(requests, answer_handle, index, failed);
  // Answers lost to a failed write end like a failed read: a caller never
  // takes an incomplete answer file for a whole one.
  return host_finish_output(failed ? -1 : last_read);
} catch (const std::bad_alloc&) {
  // Missing memory is a dictionary failure like the others of the open.
  dbherr("Insufficient memory");
}
