// zetc [-error-limit N] SOURCE ERRORS: compiles fields.zet into the user
// database beside it; every error goes to the error file. Status 0
// compiled, 1 errors, 2 usage, 128 + N stopped by signal N.
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "core/reporting.h"
#include "zetc_compile.h"
#include "platform/host_processes.h"

namespace {

constexpr const char* USAGE = "usage: zetc [-error-limit N] SOURCE ERRORS\n";

constexpr const char* HELP_MORE =
    "Compiles SOURCE (fields.zet) into the user database beside it (file.db, or the\n"
    "name in DBNAME) and writes every error and warning to ERRORS, which is empty\n"
    "after a clean compile. At most N errors are listed (default 20; 0: all).\n"
    "Status: 0 compiled, 1 errors, 2 usage. zetc -version prints the version line.\n";

[[noreturn]] void usage() {
  std::fputs(USAGE, stderr);
  kesta::terminate(2);
}

// A count of errors to show: digits only, 0 for all.
std::size_t error_limit(const char* text) {
  std::string digits = text;
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) usage();
  return static_cast<std::size_t>(std::stoul(digits));
}

}  // namespace

KESTA_MEMORY_EXHAUSTED_REPORT("zetc: not enough memory; the database is as it was", 1);

int main(int argc, char** argv) try {
  kesta::set_program_name("zetc");
  kesta::check_version_option(argc, argv);
  kesta::check_help_option(argc, argv, (std::string(USAGE) + HELP_MORE).c_str());
  std::size_t limit = 20;
  int first = 1;
  if (argc >= 2 && std::string(argv[1]) == "-error-limit") {
    if (argc < 3) usage();
    limit = error_limit(argv[2]);
    first = 3;
  }
  if (argc - first != 2) usage();
  // A DBNAME the programs of the system would refuse is refused here too,
  // rather than writing a database none of them opens.
  std::optional<std::string> name = kesta::zetc::database_name();
  if (!name) {
    std::fputs("zetc: DBNAME is not a database name (at most 13 characters, without / or \\); nothing done\n",
               stderr);
    kesta::terminate(1);
  }
  kesta::zetc::compile_request request{argv[first], argv[first + 1], *name, {}};
  request.error_limit = limit;
  kesta::terminate(kesta::zetc::compile(request));
} catch (const std::bad_alloc&) {
  std::fputs("zetc: not enough memory; the database is as it was\n", stderr);
  kesta::terminate(1);
}
