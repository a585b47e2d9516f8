# What the sections of bench/run share. Sourced; $work is the run's scratch
# folder, $build the benchmark build.

# seconds_of RUNS CMD...: the best wall-clock seconds of RUNS runs of CMD,
# its standard output to /dev/null.
seconds_of() {
  local runs=$1 best=""
  shift
  for ((run = 0; run < runs; run++)); do
    local start=$EPOCHREALTIME
    "$@" > /dev/null
    local end=$EPOCHREALTIME
    best=$(awk -v s="$start" -v e="$end" -v b="${best:-1e9}" 'BEGIN {t = e - s; printf "%.3f", (t < b ? t : b)}')
  done
  echo "$best"
}

# measure RUNS CMD...: sets `seconds` (best of RUNS runs), then runs CMD once
# more under GNU time for `peak_kib` (peak resident memory) and `read_bytes`
# (bytes it read through read calls, from the kernel's count). A failing CMD
# fails the section.
measure() {
  local runs=$1
  shift
  seconds=$(seconds_of "$runs" "$@")
  /usr/bin/time -f %M -o "$work/time.out" \
    bash -c '"$@" > /dev/null || exit; grep "^rchar:" /proc/$$/io' bash "$@" > "$work/io.out"
  peak_kib=$(cat "$work/time.out")
  read_bytes=$(awk '{print $2}' "$work/io.out")
}

# ratio A B: A / B to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# mib BYTES: in MiB, to one place.
mib() { awk -v b="$1" 'BEGIN {printf "%.1f MiB", b / 1048576}'; }

# show LABEL TEXT: one line of the report, the labels in one column.
show() { printf '%-24s %s\n' "$1:" "$2"; }

# export_input NAME COUNT [keyed]: the path of a database of COUNT records
# made by make_export_input, made once a run and shared by the sections.
export_input() {
  local path="$work/inputs/$1.db"
  mkdir -p "$work/inputs"
  [ -e "$path" ] || "$build/bench/make_export_input" "$path" "$2" ${3:-}
  echo "$path"
}
