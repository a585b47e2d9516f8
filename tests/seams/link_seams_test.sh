#!/usr/bin/env bash
# Which implementation of each link-time seam every program got: the marker
# symbols (platform/link_seam.h) in each program against the table below,
# which is the one of docs/architecture.md. A program linked with the test
# double of a seam, or with the wrong form of it, fails here.
#
# Arguments: NAME=PATH for each program of the table.
set -euo pipefail

declare -A expected=(
  [zet]="field_index_none host_calls_real notice_catalogue pause_real start_up_guard terminate_exit"
  [byteflip]="field_index_byteflip host_calls_real notice_catalogue pause_real start_up_guard terminate_exit test_points_none"
  [ATLOOK]="field_index_none host_calls_real notice_fixed pause_real start_up_guard terminate_exit"
  [IDXFIX]="host_calls_real reindex_stops_none start_up_guard terminate_exit"
  [dbtool]="host_calls_real reindex_stops_none start_up_guard"
  [zetc]="host_calls_real notice_fixed pause_real start_up_guard terminate_exit"
  [ATLOOK_faults]="field_index_none host_calls_faults notice_fixed pause_quick start_up_guard terminate_exit"
  [dbtool_faults]="host_calls_faults reindex_stops_none start_up_guard"
  [zetc_faults]="host_calls_faults notice_fixed pause_quick start_up_guard terminate_exit"
  [byteflip_faults]="field_index_byteflip host_calls_faults notice_catalogue pause_quick start_up_guard terminate_exit test_points_none"
  [byteflip_test_variant]="field_index_byteflip host_calls_real notice_catalogue pause_quick start_up_guard terminate_exit test_points_env"
  [IDXFIX_test_variant]="host_calls_real pause_quick reindex_stops_env start_up_guard terminate_exit"
  [ATLOOK_quick]="field_index_none host_calls_real notice_fixed pause_quick start_up_guard terminate_exit"
  [zet_quick]="field_index_none host_calls_real notice_catalogue pause_quick start_up_guard terminate_exit"
  [byteflip_quick]="field_index_byteflip host_calls_real notice_catalogue pause_quick start_up_guard terminate_exit test_points_none"
  [zetc_quick]="host_calls_real notice_fixed pause_quick start_up_guard terminate_exit"
  # Loaded into another program: that program's start-up is its own.
  [kesta.so]="host_calls_real"
)

failed=0
checked=0
for argument in "$@"; do
  name=${argument%%=*}
  program=${argument#*=}
  if [ -z "${expected[$name]:-}" ]; then
    echo "FAIL: $name is not in the table of seams" >&2
    failed=1
    continue
  fi
  found=$(nm "$program" | sed -n 's/.* kesta_seam_\([a-z_]*\)$/\1/p' | sort -u | tr '\n' ' ')
  if [ "${found% }" != "${expected[$name]}" ]; then
    echo "FAIL: $name links: ${found% }" >&2
    echo "      the table says: ${expected[$name]}" >&2
    failed=1
  fi
  checked=$((checked + 1))
done
if [ "$checked" -ne "${#expected[@]}" ]; then
  echo "FAIL: $checked programs checked, the table has ${#expected[@]}" >&2
  failed=1
fi
[ $failed = 0 ] && echo "link seams: $checked programs link the implementations of the table"
exit $failed
