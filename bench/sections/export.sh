# dbtool export of KESTA_BENCH_EXPORT_RECORDS records (33 million, 990 MB):
# CSV and JSON to /dev/null, and a SQLite database beside the input through
# the SQLite library; records per second and peak memory.
records=${KESTA_BENCH_EXPORT_RECORDS:-33000000}
big=$(export_input big "$records")
size=$(stat -c %s "$big")
rate() { awk -v s="$size" -v t="$1" 'BEGIN {printf "%.0f MB/s", s / t / 1e6}'; }
per_second() { awk -v n="$records" -v t="$1" 'BEGIN {printf "%.2f M records/s", n / t / 1e6}'; }
show "export file" "$records records, $size bytes"
# The peer of CSV and JSON: the same bytes through cat.
"$build/tools/dbtool" export "$big" > big.csv
"$build/tools/dbtool" export --format json "$big" > big.json
csv_cat=$(seconds_of 3 sh -c "cat big.csv > /dev/null")
json_cat=$(seconds_of 3 sh -c "cat big.json > /dev/null")
measure 3 "$build/tools/dbtool" export "$big"
show "export CSV" "$seconds s ($(rate "$seconds"), $(per_second "$seconds")), peak $peak_kib KiB; $(stat -c %s big.csv) bytes, cat of them $csv_cat s ($(ratio "$seconds" "$csv_cat") x cat)"
measure 3 "$build/tools/dbtool" export --format json "$big"
show "export JSON" "$seconds s ($(rate "$seconds")), peak $peak_kib KiB; $(stat -c %s big.json) bytes, cat of them $json_cat s ($(ratio "$seconds" "$json_cat") x cat)"
rm -f big.csv big.json
measure 3 sh -c "rm -f big.sqlite; '$build/tools/dbtool' export --format sqlite '$big' big.sqlite"
show "export SQLite" "$seconds s ($(per_second "$seconds")), peak $peak_kib KiB, $(stat -c %s big.sqlite) bytes written"
rm -f big.sqlite
