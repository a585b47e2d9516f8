#!/bin/bash
# check_readme_examples.sh SOURCE_DIR BINARY_DIR: every ```sh block of the
# README, in order, as one script run in the checkout, as a reader pastes
# them one after the other; any command that fails fails the test. A block
# whose line before is "<!-- not run by the README test: WHY -->" is left
# out. build/ in the blocks is BINARY_DIR (the sanitizer build's folder).
set -u
source_dir=$(realpath "$1")
binary_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v bin="$binary_dir" '
  /^<!-- not run by the README test:/ { skip = 1; next }
  /^```sh$/ { if (!skip) run = 1; n++; skip = 0; next }
  /^```/ { run = 0; skip = 0; next }
  run {
    gsub(/\$PWD\/build\//, bin "/")
    line = $0
    out = ""
    # build/ at the start of a word: the build folder.
    while (match(line, /(^|[ (=;])build\//)) {
      lead = substr(line, RSTART, RLENGTH - 6)
      out = out substr(line, 1, RSTART - 1) lead bin "/"
      line = substr(line, RSTART + RLENGTH)
    }
    print out line
    next
  }
  { skip = 0 }
' "$source_dir/README.md" > "$work/examples.sh"
[ -s "$work/examples.sh" ] || { echo "the README has no block to run"; exit 1; }

# The scratch folders the examples make are removed with the run's own.
if ! (cd "$source_dir" && TMPDIR=$work env -u DBPATH -u DBNAME bash -e "$work/examples.sh") >"$work/out" 2>&1; then
  echo "the README's examples stop with a failure:"
  cat "$work/out"
  echo "--- as run:"
  cat -n "$work/examples.sh"
  exit 1
fi
# What the comments promise where a block says what a command prints.
grep -qx ' *5 *20 *1 *2 *-1 *2' "$work/out" || { echo "ATLOOK's answers are not 5 20 1 2 -1 2:"; cat "$work/out"; exit 1; }
exit 0
