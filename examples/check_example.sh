#!/bin/sh
# check_example.sh DBTOOL ATLOOK SOURCE: builds the example database and asks
# ATLOOK for three fields, one of them missing.
set -eu
dbtool=$1 atlook=$2 source=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$dbtool" create "$source" "$dir/file.db"
request() {  # record-type name in 9 bytes, field name in 45, NUL padded
  printf '%s' "$1"; head -c $((9 - ${#1})) /dev/zero
  printf '%s' "$2"; head -c $((45 - ${#2})) /dev/zero
}
{ request CUST CITY; request ORDER QTY; request CUST QTY; } > "$dir/requests"
cd "$dir"
DBPATH="$dir" "$atlook" requests answers
answers=$(od -An -td2 answers | tr -s ' ' | sed 's/^ //')
expected="5 20 1 2 -1 2"
[ "$answers" = "$expected" ] || { echo "answers: $answers, expected: $expected"; exit 1; }
