#!/bin/bash
# check_completion.sh SCRIPT PROGRAM_DIR: the bash completion of the package,
# loaded into bash as bash-completion loads it: complete -p names its
# function for every program, and the function, run as bash runs it on TAB,
# offers what each row below says.
set -u
script=$(realpath "$1")
PATH="$(realpath "$2"):$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch a.db b.DB notes.txt src.json
mkdir sub
fail=0
# shellcheck source=completion.bash
source "$script"

for program in dbtool zetc byteflip IDXFIX ATLOOK zet; do
  spec=$(complete -p "$program" 2>&1) || { echo "no completion for $program: $spec"; fail=1; }
  case $spec in *" -F _kesta_"*) ;; *) echo "$program: $spec"; fail=1 ;; esac
done

# ROW: the words typed, | between them (the last one is being completed,
# empty after a blank), then = and what is offered, sorted (or ~ and words
# that must be among them).
while IFS= read -r row; do
  [ -z "$row" ] && continue
  case $row in
    *' ='*) typed=${row%% =*} want=${row#* =} exact=1 ;;
    *) typed=${row%% ~*} want=${row#* ~} exact=0 ;;
  esac
  want=${want# }
  IFS='|' read -r -a COMP_WORDS <<<"$typed"
  [[ $typed == *'|' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$exact" = 1 ]; then
    [ "$got" = "$want" ] || { echo "'$typed': offered '$got', not '$want'"; fail=1; }
  else
    for word in $want; do
      case " $got " in *" $word "*) ;; *) echo "'$typed': '$word' not offered in '$got'"; fail=1 ;; esac
    done
  fi
done <<'ROWS'
dbtool| ~ create dump check export reindex help
dbtool|ex = export
dbtool|--v = --version
dbtool|export|--f = --format
dbtool|export|--format| ~ csv json sqlite
dbtool|export|--format|js ~ json
dbtool|check|-- ~ --help --json --max-problems
dbtool|check| = a.db b.DB sub
dbtool|check|--json|s = sub
dbtool|create| = a.db b.DB src.json sub
dbtool|export|--output-dir| = sub
dbtool|help| ~ create export help
dbtool|frob| =
byteflip|- = --help --version -v -version
byteflip| = a.db b.DB notes.txt src.json sub
IDXFIX|-d = -dictionary
zetc|-error-limit| =
zetc|n = notes.txt
ATLOOK|--h = --help
zet| =
ROWS
exit $fail
