# bash completion for the kesta utilities: dbtool's commands, options and
# --format values and the .db files it works on, and the options and file
# arguments of zetc, byteflip, IDXFIX, ATLOOK and zet. Installed as
# completions/dbtool, the other names leading to it, so that bash-completion
# loads it for whichever is typed first; it needs nothing of bash-completion.
#
# dbtool's commands and options are read from dbtool's own help, so that a
# command added to dbtool is completed with nothing to change here.

# The commands dbtool lists under "Subcommands:" in its --help.
_kesta_dbtool_commands() {
  "$1" --help 2>/dev/null | awk '/^Subcommands:/ {s = 1; next} /^$/ {s = 0} s {print $1}'
}

# Files whose names end so (and folders, to go on into), for the current word.
_kesta_files_like() {
  local cur=$1 pattern
  shift
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -d -- "$cur"))
  for pattern in "$@"; do
    COMPREPLY+=($(compgen -f -X "!$pattern" -- "$cur"))
  done
}

_kesta_dbtool() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} dbtool=${COMP_WORDS[0]}
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; esac
  done
  COMPREPLY=()
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$(_kesta_dbtool_commands "$dbtool")" -- "$cur"))
    fi
    return
  fi
  if [[ $command == help ]]; then
    [[ $prev == help ]] && COMPREPLY=($(compgen -W "$(_kesta_dbtool_commands "$dbtool")" -- "$cur"))
    return
  fi
  local help
  help=$("$dbtool" help "$command" 2>/dev/null) || return
  if [[ $prev == --* ]]; then
    # The values of an option the help lists as TEXT:{a,b,c}.
    local values
    values=$(printf '%s\n' "$help" | sed -n "s/^ *$prev [A-Z]*:{\([^}]*\)}.*/\1/p" | tr ',' ' ')
    if [[ -n $values ]]; then
      COMPREPLY=($(compgen -W "$values" -- "$cur"))
      return
    fi
    # Any other option with a value: a folder for --output-dir, a word otherwise.
    if printf '%s\n' "$help" | grep -Eq -- "^ *$prev [A-Z]"; then
      [[ $prev == --output-dir ]] && { compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")); }
      return
    fi
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u)" -- "$cur"))
    return
  fi
  case $command in
    create) _kesta_files_like "$cur" '*.json' '*.db' '*.DB' ;;
    *) _kesta_files_like "$cur" '*.db' '*.DB' '*.sqlite' ;;
  esac
}

# OPTIONS then files: the programs of the system.
_kesta_program() {
  local cur=${COMP_WORDS[COMP_CWORD]} options
  case ${COMP_WORDS[0]##*/} in
    byteflip) options="-v -version --version --help" ;;
    IDXFIX) options="-dictionary -version --version --help" ;;
    zetc) options="-error-limit -version --version --help" ;;
    ATLOOK) options="-version --version --help" ;;
    zet) options="-version --version --help" ;;
  esac
  COMPREPLY=()
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ ${COMP_WORDS[0]##*/} == zetc && ${COMP_WORDS[COMP_CWORD - 1]} == -error-limit ]]; then
    return   # a number
  elif [[ ${COMP_WORDS[0]##*/} != zet ]]; then
    # zet takes a program's name, no file
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

complete -F _kesta_dbtool dbtool
complete -F _kesta_program zetc byteflip IDXFIX ATLOOK zet
