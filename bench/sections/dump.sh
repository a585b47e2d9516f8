# dbtool dump of the export's file, written as it is read: one run, its time
# and peak memory (several GB of text, to /dev/null).
records=${KESTA_BENCH_EXPORT_RECORDS:-33000000}
big=$(export_input big "$records")
measure 1 "$build/tools/dbtool" dump "$big"
show "dump" "$seconds s, peak $peak_kib KiB"

# Against sqlite3 .dump of the same rows (the SQLite export of the same
# file), at 2M and 8M records (KESTA_BENCH_DUMP_RECORDS), with peak memory.
if command -v sqlite3 >/dev/null; then
  for dump_records in ${KESTA_BENCH_DUMP_RECORDS:-2000000 8000000}; do
    "$build/bench/make_export_input" dump.db "$dump_records"
    rm -f dump.sqlite
    "$build/tools/dbtool" export --format sqlite dump.db dump.sqlite
    measure 3 "$build/tools/dbtool" dump dump.db
    ours=$seconds ours_peak=$peak_kib
    measure 3 sqlite3 dump.sqlite .dump
    show "dump, $dump_records" "$ours s, peak $ours_peak KiB; sqlite3 .dump $seconds s, peak $peak_kib KiB; dump / sqlite3 .dump $(ratio "$ours" "$seconds") (goal 1.0)"
    rm -f dump.db dump.sqlite
  done
fi
