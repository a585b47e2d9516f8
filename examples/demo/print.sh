#!/bin/sh
# The demo's print command, for machines without a printer: each file named
# is appended, under a banner with the date, to printed.txt in the folder it
# is printed from (the database directory). Any device word is ignored.
[ $# -ge 1 ] || exit 1
{
  printf '==== %s  %s ====\n' "$1" "$(date '+%Y-%m-%d %H:%M')"
  cat -- "$1"
} >> printed.txt
