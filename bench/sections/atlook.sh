# ATLOOK on KESTA_BENCH_REQUESTS requests (10 million) against 100 record
# types and 2,000 fields, against cat of the same request file into a copy;
# best of five each, in the same run.
count=${KESTA_BENCH_REQUESTS:-10000000}
"$build/bench/make_atlook_inputs" . "$count"
"$build/tools/dbtool" create source.json file.db
export DBPATH=$PWD
measure 5 sh -c 'cat requests > copy'
cat_time=$seconds
atlook_status=0
measure 5 "$build/atlook/ATLOOK" requests answers || atlook_status=$?
show "requests" "$count ($(stat -c %s requests) bytes), answers $(stat -c %s answers) bytes (status $atlook_status)"
show "cat requests > copy" "$cat_time s"
show "ATLOOK" "$seconds s, peak $peak_kib KiB"
show "ATLOOK / cat" "$(ratio "$seconds" "$cat_time") (goal 1.3)"
