#!/bin/sh
# check_package.sh BUILD_DIR: makes the Debian package, unpacks it with
# dpkg-deb -x into a scratch root and runs the programs from there.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q libc6 || fail "no dependency on libc6 declared: $depends"
dpkg-deb -x "$deb" "$work/root"
root=$work/root

for f in usr/bin/ATLOOK usr/bin/byteflip usr/bin/IDXFIX usr/bin/dbtool usr/bin/zet usr/bin/zetc usr/libexec/kesta/zet \
         usr/share/kesta/kesta.msg usr/share/kesta/TERMCAP usr/share/kesta/kesta.db \
         usr/share/man/man1/ATLOOK.1.gz usr/share/man/man1/byteflip.1.gz usr/share/man/man1/IDXFIX.1.gz \
         usr/share/man/man1/dbtool.1.gz \
         usr/share/man/man1/zet.1.gz usr/share/man/man1/zetc.1.gz usr/share/man/man5/kesta.5.gz \
         usr/share/doc/kesta/examples/file.json usr/share/doc/kesta/examples/demo/fields.zet \
         usr/share/doc/kesta/tools/README.md usr/share/doc/kesta/tools/ZET.md; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
outside=$(cd "$root" && find . -type f ! -path './usr/*')
[ "$outside" = "./etc/profile.d/kesta.sh" ] || fail "files outside /usr: $outside"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/profile.d/kesta.sh ||
  fail "/etc/profile.d/kesta.sh is not a conffile"
# Login shells find the data without a KESTA of their own, and keep one.
kesta=$(env -u KESTA sh -c ". '$root/etc/profile.d/kesta.sh'; echo \"\$KESTA\"")
[ "$kesta" = /usr/share/kesta ] || fail "the profile script sets KESTA to '$kesta'"
kesta=$(KESTA=/opt/mine sh -c ". '$root/etc/profile.d/kesta.sh'; echo \"\$KESTA\"")
[ "$kesta" = /opt/mine ] || fail "the profile script overrides the user's KESTA: '$kesta'"

# Every program answers for its version; zet by its launcher, which finds
# the packaged data (the capability file first) without a KESTA.
line="3.2-860623 KARNLCK   MULTI-USR 01"
for program in ATLOOK byteflip IDXFIX zetc zet; do
  version=$(env -u KESTA TERM=xterm "$root/usr/bin/$program" -version) || fail "$program -version failed"
  [ "$version" = "$line" ] || fail "$program -version: $version"
done
version=$("$root/usr/bin/dbtool" --version)
case $version in "dbtool "[0-9]*) ;; *) fail "dbtool --version: $version" ;; esac

# A lookup against the example database, made by the packaged builder.
db=$work/db
mkdir "$db"
"$root/usr/bin/dbtool" create "$root/usr/share/doc/kesta/examples/file.json" "$db/file.db"
"$root/usr/bin/dbtool" check "$db/file.db" >/dev/null || fail "the example database is not clean"
{ printf 'CUST\0\0\0\0\0CITY'; head -c 41 /dev/zero; } > "$db/requests"
(cd "$db" && DBPATH="$db" "$root/usr/bin/ATLOOK" requests answers)
answer=$(od -An -td2 "$db/answers" | tr -s ' ' | sed 's/^ //')
[ "$answer" = "5 20" ] || fail "ATLOOK answered: $answer"

# The demo source compiled by the packaged compiler into a clean database.
demo=$work/demo
mkdir "$demo"
cp "$root/usr/share/doc/kesta/examples/demo/fields.zet" "$demo/"
(cd "$demo" && "$root/usr/bin/zetc" fields.zet zet.err) || fail "zetc: $(cat "$demo/zet.err")"
"$root/usr/bin/dbtool" check "$demo/file.db" >/dev/null || fail "the compiled demo database is not clean"

# The header of zet painted from the packaged kesta.db, which the launcher's
# KESTA lets zet copy into the database directory.
header=$(cd "$demo" && env -u KESTA TERM=xterm DBPATH="$demo" "$root/usr/bin/zet" zet) || fail "zet zet failed"
case $header in *"ZET Field Source Menu"*) ;; *) fail "zet zet painted no title: $header" ;; esac
cmp -s "$demo/kesta.db" "$root/usr/share/kesta/kesta.db" || fail "zet did not provide kesta.db"

# A file of the other byte and word order converted by the packaged byteflip.
"$root/usr/bin/dbtool" create --order both "$root/usr/share/doc/kesta/examples/file.json" "$db/foreign.db"
(cd "$db" && echo y | "$root/usr/bin/byteflip" foreign.db >/dev/null 2>&1) || fail "byteflip failed"
nrec=$(od -An -td2 -j2 -N2 "$db/foreign.db" | tr -d ' ')
[ "$nrec" = 2 ] || fail "byteflip left NREC at $nrec"
# ... and searchable by key again once the packaged IDXFIX has rebuilt its table.
"$root/usr/bin/IDXFIX" "$db/foreign.db" >/dev/null || fail "IDXFIX failed"
"$root/usr/bin/dbtool" check "$db/foreign.db" >/dev/null || fail "the rebuilt foreign database is not clean"
echo "package $(basename "$deb"): Depends: $depends"
