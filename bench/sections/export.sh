# dbtool export of KESTA_BENCH_EXPORT_RECORDS records (33 million, 990 MB):
# CSV and JSON to /dev/null, and a SQLite database beside the input through
# the SQLite library; records per second and peak memory.
records=${KESTA_BENCH_EXPORT_RECORDS:-33000000}
big=$(export_input big "$records")
size=$(stat -c %s "$big")
rate() { awk -v s="$size" -v t="$1" 'BEGIN {printf "%.0f MB/s", s / t / 1e6}'; }
per_second() { awk -v n="$records" -v t="$1" 'BEGIN {printf "%.2f M records/s", n / t / 1e6}'; }
show "export file" "$records records, $size bytes"
measure 3 "$build/tools/dbtool" export "$big"
show "export CSV" "$seconds s ($(rate "$seconds"), $(per_second "$seconds")), peak $peak_kib KiB"
measure 3 "$build/tools/dbtool" export --format json "$big"
show "export JSON" "$seconds s ($(rate "$seconds")), peak $peak_kib KiB"
measure 3 sh -c "rm -f big.sqlite; '$build/tools/dbtool' export --format sqlite '$big' big.sqlite"
show "export SQLite" "$seconds s ($(per_second "$seconds")), peak $peak_kib KiB, $(stat -c %s big.sqlite) bytes written"
rm -f big.sqlite
