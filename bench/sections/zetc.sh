# zetc compiling a source whose database is an empty file of 1 GiB (10
# extents of 1,000,000 records of 106 bytes), into an empty folder and then
# over the database it wrote: the image goes to the file a piece at a time
# and the old file is read a piece at a time, so the peak stays far below
# the file's size.
mkdir zetc
printf 'record BIG\n  per extent 1000000\n  extents 10\n  field F text 102\nend\n' > zetc/fields.zet
zetc_run() {  # "peak KiB, seconds" of one compile
  /usr/bin/time -f "%M %e" -o time.out "$build/tools/zetc/zetc" zetc/fields.zet zetc/zet.err
  awk '{printf "peak %s KiB, %s s", $1, $2}' time.out
}
zetc_new=$(zetc_run)
zetc_size=$(stat -c %s zetc/file.db)
zetc_again=$(zetc_run)
show "zetc database" "$zetc_size bytes"
show "zetc, new" "$zetc_new"
show "zetc, replacing" "$zetc_again"
