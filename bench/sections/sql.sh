# SQL on the file: the kesta module against the table `dbtool export
# --format sqlite` wrote of the same records, with its key index. The export
# benchmark's records (KESTA_BENCH_SQL_RECORDS, 2 million), keyed as the
# check's keyed file is (keys the system's hash spreads poorly: long runs of
# used slots), and keyed by keys it spreads well: a scan with an aggregate
# (goal: within 1.5x), one million key lookups as one join and as one
# statement each (goal: at least as fast), and the peak memory of the scan in
# the sqlite3 shell with the extension loaded (goal: under 32 MiB).
sql_records=${KESTA_BENCH_SQL_RECORDS:-2000000}
for keys in keyed spread; do
  "$build/bench/make_export_input" sql.db "$sql_records" "$keys"
  "$build/tools/dbtool" export --format sqlite sql.db sql.sqlite
  echo "sql, keys $keys:"
  "$build/bench/sql_bench" sql.db sql.sqlite
  /usr/bin/time -f "%M" -o time.out sqlite3 :memory: ".load $build/tools/sql/kesta" \
    "SELECT kesta_tables('sql.db')" "SELECT count(*), sum(BALANCE) FROM CUST" > /dev/null
  show "sql scan memory" "peak $(cat time.out) KiB in the sqlite3 shell (goal 32768 KiB)"
  rm -f sql.db sql.sqlite
done
