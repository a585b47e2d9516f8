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

for f in usr/bin/ATLOOK usr/bin/dbtool usr/bin/zet usr/bin/zetc usr/share/doc/kesta/tools/ZET.md \
         usr/share/kesta/kesta.msg usr/share/kesta/TERMCAP \
         usr/share/man/man1/ATLOOK.1.gz usr/share/man/man1/dbtool.1.gz usr/share/man/man1/zetc.1.gz usr/share/man/man5/kesta.5.gz \
         usr/share/doc/kesta/examples/file.json; do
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

version=$("$root/usr/bin/ATLOOK" -version)
[ "$version" = "3.2-860623 KARNLCK   MULTI-USR 01" ] || fail "ATLOOK -version: $version"
"$root/usr/bin/dbtool" --help >/dev/null || fail "dbtool --help failed"
version=$("$root/usr/bin/zetc" -version)
[ "$version" = "3.2-860623 KARNLCK   MULTI-USR 01" ] || fail "zetc -version: $version"

# A lookup against the example database, made by the packaged builder.
db=$work/db
mkdir "$db"
"$root/usr/bin/dbtool" create "$root/usr/share/doc/kesta/examples/file.json" "$db/file.db"
"$root/usr/bin/dbtool" check "$db/file.db" >/dev/null || fail "the example database is not clean"
{ printf 'CUST\0\0\0\0\0CITY'; head -c 41 /dev/zero; } > "$db/requests"
(cd "$db" && DBPATH="$db" "$root/usr/bin/ATLOOK" requests answers)
answer=$(od -An -td2 "$db/answers" | tr -s ' ' | sed 's/^ //')
[ "$answer" = "5 20" ] || fail "ATLOOK answered: $answer"
echo "package $(basename "$deb"): Depends: $depends"
