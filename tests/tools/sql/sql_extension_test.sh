#!/usr/bin/env bash
# The loadable extension in the programs people load it into: the sqlite3
# shell (.load) and Debian's Python (sqlite3.load_extension), each making
# the tables of a database file with links and joining through one.
#   sql_extension_test.sh DBTOOL EXTENSION
set -euo pipefail
dbtool=$1
extension=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$scratch/shop.json" <<'JSON'
{
  "record_types": [
    {"name": "CUST", "key_field": "CUSTNO", "records": [
      {"fields": {"CUSTNO": "C1", "CITY": "Z\u0081rich"}}, {"fields": {"CUSTNO": "C2", "CITY": "Oslo"}}]},
    {"name": "ORDER", "records": [
      {"fields": {"QTY": 3}, "raw": [{"at": 6, "hex": "02000000"}]},
      {"fields": {"QTY": 4}, "raw": [{"at": 6, "hex": "02000000"}]},
      {"fields": {"QTY": 5}, "raw": [{"at": 6, "hex": "01000000"}]}]}],
  "fields": [{"name": "CUSTNO", "record_type": "CUST", "type": 5, "length": 4},
             {"name": "CITY", "record_type": "CUST", "type": 5, "length": 12},
             {"name": "QTY", "record_type": "ORDER", "type": 1}],
  "links": [{"type_a": "ORDER", "type_b": "CUST", "offset_a": 4, "offset_b": 11}]
}
JSON
"$dbtool" create "$scratch/shop.json" "$scratch/shop.db"
join='SELECT c.CUSTNO, c.CITY, sum(o.QTY) FROM "ORDER" o JOIN CUST c ON c.record_number = o.link1_a1 GROUP BY c.CUSTNO ORDER BY 1;'
expected=$'C1|Zürich|5\nC2|Oslo|7'

# The shell finds the file without its suffix, as a user types it.
got=$(cd "$scratch" && sqlite3 :memory: ".load ${extension%.so}" "SELECT kesta_tables('shop.db');" "$join")
[ "$got" = $'CUST, ORDER\n'"$expected" ] || fail "sqlite3 shell: got [$got]"
got=$(cd "$scratch" && sqlite3 :memory: ".load $extension" \
  "CREATE VIRTUAL TABLE temp.c USING kesta(file='shop.db', type=CUST, encoding=latin1);" \
  "SELECT CITY FROM c WHERE CUSTNO = 'C1';" "DELETE FROM c;" 2>&1) && fail "sqlite3 shell: a DELETE was taken"
[[ $got == *$'Z\xc2\x81rich'* ]] || fail "sqlite3 shell: latin1: got [$got]"
[[ $got == *"c: the table is read-only"* ]] || fail "sqlite3 shell: the refused DELETE: got [$got]"

# Debian's own Python: one that comes earlier on PATH may lack extension loading.
/usr/bin/python3 - "$extension" "$scratch/shop.db" "$expected" <<'PY'
import sqlite3, sys
extension, database, expected = sys.argv[1:]
con = sqlite3.connect(":memory:")
con.enable_load_extension(True)
con.load_extension(extension)
con.enable_load_extension(False)
assert con.execute("SELECT kesta_tables(?)", (database,)).fetchone() == ("CUST, ORDER",)
join = ('SELECT c.CUSTNO, c.CITY, sum(o.QTY) FROM "ORDER" o JOIN CUST c ON c.record_number = o.link1_a1 '
        'GROUP BY c.CUSTNO ORDER BY 1')
got = "\n".join("|".join(str(v) for v in row) for row in con.execute(join))
assert got == expected, got
plan = " ".join(str(r) for r in con.execute("EXPLAIN QUERY PLAN SELECT * FROM CUST WHERE CUSTNO = ?", ("C2",)))
assert "CUSTNO: hash probe" in plan, plan
assert con.execute("SELECT record_number FROM CUST WHERE CUSTNO = ?", ("C2",)).fetchall() == [(2,)]
try:
    con.execute("UPDATE CUST SET CITY = 'x'")
    raise SystemExit("an UPDATE was taken")
except sqlite3.OperationalError as e:
    assert "the table is read-only" in str(e), e
try:
    con.execute("SELECT kesta_tables('missing.db', 'temp')")
    raise SystemExit("a missing file was taken")
except sqlite3.OperationalError as e:
    assert "missing.db" in str(e) and "No such file" in str(e), e
PY
echo "sql_extension_test: sqlite3 and python3 load the extension"
