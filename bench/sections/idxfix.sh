# IDXFIX on a copy of the check's keyed file of 25 million records, its table
# emptied before each run so that every slot is written again; then once
# more on the right table, which it only reads. The goal: within twice the
# check's time, and a peak of at most the table's own size and 32 MiB.
keyed=25000000
cp --reflink=auto "$(export_input "keyed$keyed" "$keyed" keyed)" keyed.db
htlstrt=$(od -An -td4 -j8 -N4 keyed.db | tr -d ' ')
htlth=$(od -An -td4 -j16 -N4 keyed.db | tr -d ' ')
table_bytes=$((htlth * 6))
empty_table() {
  head -c "$table_bytes" /dev/zero | dd of=keyed.db bs=1M seek=$((2 * htlstrt)) oflag=seek_bytes conv=notrunc status=none
}
check_time=$(seconds_of 3 "$build/tools/dbtool" check keyed.db)
idxfix_time=""
for _ in 1 2 3; do
  empty_table
  run=$(seconds_of 1 "$build/idxfix/IDXFIX" keyed.db)
  idxfix_time=$(awk -v t="$run" -v b="${idxfix_time:-1e9}" 'BEGIN {print (t < b ? t : b)}')
done
right_time=$(seconds_of 3 "$build/idxfix/IDXFIX" keyed.db)
empty_table
/usr/bin/time -f "%M" -o time.out "$build/idxfix/IDXFIX" keyed.db > /dev/null
idxfix_peak=$(cat time.out)
"$build/tools/dbtool" check keyed.db > /dev/null || echo "IDXFIX: the rebuilt table is not clean"
table_kib=$((table_bytes / 1024))
show "IDXFIX, keyed" "$idxfix_time s ($(ratio "$idxfix_time" "$check_time") x the check's $check_time s; goal 2), table right: $right_time s"
show "IDXFIX memory" "peak $idxfix_peak KiB; table $table_kib KiB + 32 MiB = $((table_kib + 32768)) KiB"
