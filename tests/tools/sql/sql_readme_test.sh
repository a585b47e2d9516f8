#!/usr/bin/env bash
# The README's examples of SQL on the files, run as a reader would run them
# from the checkout: the shell blocks of its section, one after the other,
# with the build's programs. Each must succeed, and the rows the first one
# shows in its comments must be what it prints.
#   sql_readme_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$(cd "$2" && pwd)
cd "$source_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

awk '/^## SQL on the database files$/ {s = 1; next} /^## / {s = 0}
     s && /^```sh$/ {b = 1; n++; next} s && /^```$/ {b = 0; next}
     s && b {print > (dir "/block." n)}' dir="$work" README.md
[ -f "$work/block.3" ] || fail "the README's section has fewer than three examples"
# The examples name the build in the checkout; this one may be elsewhere.
for block in "$work"/block.*; do sed -i "s|build/tools/|$build_dir/tools/|g" "$block"; done
cat "$work"/block.* > "$work/all.sh"
# Their scratch folder goes with the test's.
TMPDIR=$work bash -e "$work/all.sh" > "$work/out" 2>&1 || { cat "$work/out"; fail "the examples failed"; }

# The first example's rows, as its comments show them.
sed -n 's/^# //p' "$work/block.1" > "$work/shown"
while IFS= read -r line; do
  grep -qxF -- "$line" "$work/out" || { cat "$work/out"; fail "not printed: $line"; }
done < "$work/shown"
grep -q 'Eva Müller' <(grep 1042 "$work/out") || { cat "$work/out"; fail "the shell's join"; }
grep -q 'ORDERNO: hash probe' "$work/out" || { cat "$work/out"; fail "the plan shows no hash probe"; }
grep -q '^link1_a1' "$work/out" || { cat "$work/out"; fail "pandas printed no sums by customer"; }
echo "sql_readme_test: the README's three examples run"
