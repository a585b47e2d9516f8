// zetc SOURCE ERRORS: compiles fields.zet into the user database beside it;
// every error goes to the error file. Status 0 compiled, 1 errors, 2 usage.
#include <cstdio>
#include <new>

#include "core/reporting.h"
#include "zetc/zetc_compile.h"

int main(int argc, char** argv) try {
  kesta::set_program_name("zetc");
  kesta::check_version_option(argc, argv);
  if (argc != 3) {
    std::fputs("usage: zetc SOURCE ERRORS\n", stderr);
    kesta::terminate(2);
  }
  // A DBNAME the programs of the system would refuse is refused here too,
  // rather than writing a database none of them opens.
  std::optional<std::string> name = kesta::zetc::database_name();
  if (!name) {
    std::fputs("zetc: DBNAME is not a database name (at most 13 characters, without / or \\); nothing done\n",
               stderr);
    kesta::terminate(1);
  }
  kesta::terminate(kesta::zetc::compile({argv[1], argv[2], *name, {}}));
} catch (const std::bad_alloc&) {
  std::fputs("zetc: not enough memory; the database is as it was\n", stderr);
  kesta::terminate(1);
}
