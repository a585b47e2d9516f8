#!/usr/bin/env bash
# scripts/check-layering on small trees: a clean one passes, an include that
# runs upwards (by the order of lib/README.md), one between programs, one to a later tools folder, and a call
# to the operating system (the environment and the random generator among
# them) outside the host layer each fail, naming the line.
set -euo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

make_tree() {
  local root=$scratch/$1
  mkdir -p "$root"/lib/{platform,core,term} "$root"/tools/{build,check} "$root"/prog "$root"/other
  printf '| folder | what |\n|---|---|\n| `build/` | b |\n| `check/` | c |\n' >"$root/tools/README.md"
  printf '| folder | role |\n|---|---|\n| `platform/` | p |\n| `core/` | c |\n| `term/` | t |\n' >"$root/lib/README.md"
  echo '#include <unistd.h>' >"$root/lib/platform/host.h"
  echo '#include "platform/host.h"' >"$root/lib/core/core.h"
  echo '#include "core/core.h"' >"$root/lib/term/term.h"
  echo '#include "build/b.h"' >"$root/tools/check/c.cpp"
  echo '#include "core/core.h"' >"$root/tools/build/b.h"
  printf '#include "term/term.h"\n#include "local.h"\n' >"$root/prog/main.cpp"
  echo '// local' >"$root/prog/local.h"
  echo 'int other;' >"$root/other/other.cpp"
  echo "$root"
}

expect_fail() {
  local root=$1 pattern=$2
  if out=$("$script" "$root" 2>&1); then
    echo "FAIL: $root passed, expected: $pattern"
    exit 1
  fi
  grep -q -- "$pattern" <<<"$out" || { echo "FAIL: no '$pattern' in:"; echo "$out"; exit 1; }
}

clean=$(make_tree clean)
out=$("$script" "$clean") || { echo "FAIL: the clean tree failed:"; echo "$out"; exit 1; }
grep -q 'lib/term .*-> lib/core' <<<"$out" || { echo "FAIL: no graph:"; echo "$out"; exit 1; }

up=$(make_tree up)
echo '#include "term/term.h"' >>"$up/lib/core/core.h"
expect_fail "$up" 'lib/core/core.h:2: lib/core includes lib/term'

programs=$(make_tree programs)
touch "$programs/other/other.h"
echo '#include "../other/other.h"' >>"$programs/prog/main.cpp"
expect_fail "$programs" 'prog/main.cpp:3: prog includes other'

# The layers are lib/README.md's: with term listed below core, term's
# include of core runs upwards.
order=$(make_tree order)
printf '| folder | role |\n|---|---|\n| `platform/` | p |\n| `term/` | t |\n| `core/` | c |\n' >"$order/lib/README.md"
expect_fail "$order" 'lib/term/term.h:1: lib/term includes lib/core'

later=$(make_tree later)
touch "$later/tools/check/c.h"
echo '#include "check/c.h"' >>"$later/tools/build/b.h"
expect_fail "$later" 'tools/build/b.h:2: tools/build includes tools/check'

os=$(make_tree os)
printf '#include <cstdio>\nvoid f() { std::fopen("x", "r"); }\n' >"$os/tools/build/b.cpp"
expect_fail "$os" 'tools/build/b.cpp:2: calls the operating system'
printf '#include <filesystem>\n' >"$os/prog/fs.h"
expect_fail "$os" 'prog/fs.h:1: calls the operating system'
printf '#include <cstdlib>\nconst char* home() { return std::getenv("HOME"); }\n' >"$os/lib/core/env.cpp"
expect_fail "$os" 'lib/core/env.cpp:2: calls the operating system'
printf '#include <random>\nunsigned seed() { return std::random_device{}(); }\n' >"$os/prog/seed.cpp"
expect_fail "$os" 'prog/seed.cpp:2: calls the operating system'

comment=$(make_tree comment)
printf '// std::fopen and time() named in a comment\nconst char* s = "system(x)";\n' >"$comment/lib/core/c.cpp"
"$script" --quiet "$comment" || { echo "FAIL: a comment or a text counted as a call"; exit 1; }
echo "check-layering: 8 trees as expected"
