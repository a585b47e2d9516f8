# zetc compiling a source whose database is an empty file of 1 GiB (10
# extents of 1,000,000 records of 106 bytes), into an empty folder and then
# over the database it wrote, and dbtool create of the same layout; against
# fallocate of a file of the same size and its fsync (sync FILE), in the same
# run, best of three. The old file is read a piece at a time, so the peak
# stays far below the file's size.
printf 'record BIG\n  per extent 1000000\n  extents 10\n  field F text 102\nend\n' > fields.zet
cat > source.json <<'JSON'
{"record_types": [{"name": "BIG", "per_extent": 1000000, "extents": 10}],
 "fields": [{"name": "F", "record_type": 1, "type": 5, "length": 102}]}
JSON
"$build/tools/zetc/zetc" fields.zet zet.err
size=$(stat -c %s file.db)
measure 3 sh -c "rm -f peer.db && fallocate -l $size peer.db && sync peer.db"
peer_time=$seconds
rm -f peer.db
measure 3 sh -c "rm -f file.db && '$build/tools/zetc/zetc' fields.zet zet.err"
show "zetc database" "$size bytes; fallocate and fsync $peer_time s"
show "zetc, new" "$seconds s, $(ratio "$seconds" "$peer_time") x fallocate and fsync (goal 3), peak $peak_kib KiB"
measure 3 "$build/tools/zetc/zetc" fields.zet zet.err
show "zetc, replacing" "$seconds s, $(ratio "$seconds" "$peer_time") x fallocate and fsync, peak $peak_kib KiB"
rm -f file.db
measure 3 sh -c "rm -f created.db && '$build/tools/dbtool' create source.json created.db"
show "dbtool create" "$(stat -c %s created.db) bytes, $seconds s, $(ratio "$seconds" "$peer_time") x fallocate and fsync (goal 3), peak $peak_kib KiB"
