# dbtool dump of the export's file, written as it is read: one run, its time
# and peak memory (several GB of text, to /dev/null).
records=${KESTA_BENCH_EXPORT_RECORDS:-33000000}
big=$(export_input big "$records")
measure 1 "$build/tools/dbtool" dump "$big"
show "dump" "$seconds s, peak $peak_kib KiB"
