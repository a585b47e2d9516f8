#!/bin/sh
# check_pages.sh SOURCE_DIR BIN_DIRS PAGE:OPTIONS...
# Each manual page: groff finds nothing to warn about, the sections are
# there, every option and argument form of its program appears in SYNOPSIS
# and OPTIONS (every setting of a file format in ENVIRONMENT), and the
# commands of EXAMPLES run and print what the page shows. OPTIONS is
# "help:PROGRAM" to take the options from PROGRAM's --help (and its
# subcommands'), or a comma list.
set -eu
source_dir=$1 bin_dirs=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "$page: $*"; fail=1; }

# Options and subcommands that a CLI11 --help lists.
help_options() {
  "$1" --help | awk '/^Subcommands:/ {s = 1; next} /^$/ {s = 0} s {print $1}' > "$work/subs"
  { "$1" --help; while read -r sub; do echo "$sub"; "$1" "$sub" --help; done < "$work/subs"; } |
    grep -oE -- '(^|[[:space:],[])--?[a-z][a-z-]*' | sed 's/^[[:space:],[]//' | sort -u
}

for item in "$@"; do
  page=${item%%:*} options=${item#*:}
  name=$(basename "$page")
  warnings=$(groff -ww -man -z "$page" 2>&1) || problem "groff failed"
  [ -z "$warnings" ] || problem "groff warns: $warnings"
  # The text as a reader sees it in the source: \- is a dash, \e a backslash.
  sed -e 's/\\-/-/g' -e 's/\\e/\\/g' "$page" > "$work/text"
  sections="SYNOPSIS DESCRIPTION ENVIRONMENT FILES EXAMPLES"
  case $name in *.1) sections="$sections OPTIONS EXIT.STATUS" ;; esac
  for s in $sections; do
    grep -q "^\.SH $s\$" "$work/text" || problem "no section $s"
  done
  case $options in
    help:*) help_options "$(command -v "${options#help:}" || echo "${options#help:}")" > "$work/options" ;;
    *) echo "$options" | tr ',' '\n' > "$work/options" ;;
  esac
  # A program's options and argument forms are in its SYNOPSIS and its
  # OPTIONS; the settings of a file format in its ENVIRONMENT.
  case $name in *.1) places="SYNOPSIS OPTIONS" ;; *) places="ENVIRONMENT" ;; esac
  for place in $places; do
    awk -v s="$place" '/^\.SH / {in_s = ($0 == ".SH " s); next} in_s' "$work/text" > "$work/section"
    while read -r option; do
      [ -z "$option" ] && continue
      grep -q -w -e "$option" "$work/section" || problem "$option is not in $place"
    done < "$work/options"
  done

  # EXAMPLES: "$ command" lines run in a scratch folder, the lines after
  # them are what they print (blanks and CR not counted).
  awk '/^\.SH EXAMPLES/ {e = 1; next} /^\.SH/ {e = 0} e && /^\.EX/ {x = 1; next} e && /^\.EE/ {x = 0} e && x' \
    "$work/text" | sed "s|/usr/share/doc/kesta-utilities/examples/|$source_dir/examples/|g" > "$work/examples"
  run="$work/run.$name"
  mkdir -p "$run"
  : > "$work/expected"
  : > "$work/script"
  n=0
  while IFS= read -r line; do
    case $line in
      '$ '*) n=$((n + 1)); printf '%s\n' "${line#\$ }" > "$work/cmd.$n"; echo "== $n" >> "$work/expected" ;;
      *) printf '%s\n' "$line" >> "$work/expected" ;;
    esac
  done < "$work/examples"
  [ "$n" -gt 0 ] || problem "EXAMPLES has no command"
  : > "$work/got"
  i=1
  while [ "$i" -le "$n" ]; do
    echo "== $i" >> "$work/got"
    (cd "$run" && PATH="$bin_dirs:/usr/bin:/bin" sh -e "$work/cmd.$i") >> "$work/got" 2>&1 ||
      problem "example command $i failed: $(cat "$work/cmd.$i")"
    i=$((i + 1))
  done
  normal() { tr -d '\r' < "$1" | tr -s ' \t' ' ' | sed -e 's/^ //' -e 's/ $//'; }
  if [ "$(normal "$work/expected")" != "$(normal "$work/got")" ]; then
    problem "examples print other than the page shows:"
    normal "$work/got" | diff "$work/expected" - || true
  fi
done
exit $fail
