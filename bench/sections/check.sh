# dbtool check of the export's file (no key), then of keyed files of
# KESTA_BENCH_CHECK_KEYED_RECORDS records (1.56, 6.25 and 25 million; 1.5
# hash slots a record): the time, against cat of the same file in the same
# run; the bytes the check reads, against the file's size; and peak memory,
# against the size of the hash table.
records=${KESTA_BENCH_EXPORT_RECORDS:-33000000}
big=$(export_input big "$records")
measure 3 sh -c "cat '$big' > /dev/null"
cat_time=$seconds
measure 3 "$build/tools/dbtool" check "$big"
show "check, $records" "$seconds s (cat $cat_time s), read $(ratio "$read_bytes" "$(stat -c %s "$big")") x the file, peak $peak_kib KiB"
for keyed in ${KESTA_BENCH_CHECK_KEYED_RECORDS:-1562500 6250000 25000000}; do
  file=$(export_input "keyed$keyed" "$keyed" keyed)
  size=$(stat -c %s "$file")
  slots=$(od -An -td4 -j16 -N4 "$file" | tr -d ' ')
  table_kib=$((slots * 6 / 1024))
  measure 3 sh -c "cat '$file' > /dev/null"
  cat_time=$seconds
  measure 3 "$build/tools/dbtool" check "$file"
  show "check keyed, $keyed" "$seconds s (cat $cat_time s); read $read_bytes bytes, $(ratio "$read_bytes" "$size") x the file's $size (goal 2.2)"
  show "  memory" "peak $peak_kib KiB; table $table_kib KiB + 64 MiB = $((table_kib + 65536)) KiB"
done
