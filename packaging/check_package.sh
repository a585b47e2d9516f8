#!/bin/sh
# check_package.sh BUILD_DIR [HARDENED]: makes the Debian package, unpacks it with
# dpkg-deb -x into a scratch root and runs the programs from there.
set -eu
build=$1
hardened=${2:-ON}   # OFF for a build without the hardening flags (the sanitizer build)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q libc6 || fail "no dependency on libc6 declared: $depends"
echo "$depends" | grep -q sensible-utils || fail "no dependency on sensible-utils (zet's launcher runs sensible-editor): $depends"
dpkg-deb -x "$deb" "$work/root"
root=$work/root

for f in usr/bin/ATLOOK usr/bin/byteflip usr/bin/IDXFIX usr/bin/dbtool usr/bin/zet usr/bin/zetc usr/libexec/kesta/zet \
         usr/lib/kesta/kesta.so \
         usr/share/kesta/kesta.msg usr/share/kesta/TERMCAP usr/share/kesta/kesta.db \
         usr/share/man/man1/ATLOOK.1.gz usr/share/man/man1/byteflip.1.gz usr/share/man/man1/IDXFIX.1.gz \
         usr/share/man/man1/dbtool.1.gz \
         usr/share/man/man1/zet.1.gz usr/share/man/man1/zetc.1.gz usr/share/man/man5/kesta.5.gz \
         usr/share/doc/kesta-utilities/examples/file.json usr/share/doc/kesta-utilities/examples/demo/fields.zet \
         usr/share/doc/kesta-utilities/tools/README.md usr/share/doc/kesta-utilities/tools/ZET.md \
         usr/share/bash-completion/completions/dbtool usr/share/bash-completion/completions/zet \
         usr/share/bash-completion/completions/zetc usr/share/bash-completion/completions/byteflip \
         usr/share/bash-completion/completions/IDXFIX usr/share/bash-completion/completions/ATLOOK; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
outside=$(cd "$root" && find . ! -type d ! -path './usr/*')
[ -z "$outside" ] || fail "files outside /usr: $outside"
[ ! -e "$root/usr/share/doc/kesta" ] || fail "documents under /usr/share/doc/kesta, not the package's name"
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q conffiles; then fail "the package has conffiles"; fi

# What Debian's policy asks of every package (what lintian would check).
doc=$root/usr/share/doc/kesta-utilities
copyright=$doc/copyright
[ -f "$copyright" ] || fail "no /usr/share/doc/kesta-utilities/copyright"
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'Files: \*' "$copyright" || fail "the copyright file has no Files: * paragraph"
grep -q '^Copyright: ' "$copyright" || fail "the copyright file names no copyright"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no licence"
grep -q 'Permission is hereby granted' "$copyright" || fail "the copyright file lacks the licence text"
# A version without a Debian revision makes a native package, whose
# changelog is changelog.gz.
version=$(dpkg-deb -f "$deb" Version)
case $version in *-*) fail "version $version has a Debian revision: the changelog would be changelog.Debian.gz" ;; esac
[ -f "$doc/changelog.gz" ] || fail "no changelog.gz"
[ ! -e "$doc/changelog.Debian.gz" ] || fail "changelog.Debian.gz in a native package"
entry=$(gzip -dc "$doc/changelog.gz" | head -1)
[ "$entry" = "kesta-utilities ($version) unstable; urgency=medium" ] || fail "changelog starts: $entry"
gzip -dc "$doc/changelog.gz" | grep -Eq '^ -- .+ <[^@ ]+@[^@ ]+\.[a-z]+>  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} [+-][0-9]{4}$' ||
  fail "the changelog has no valid trailer line"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
case $maintainer in
  *@localhost*|*@*.localdomain*|"") fail "maintainer address on localhost: $maintainer" ;;
  *" <"*@*.*">") ;;
  *) fail "maintainer is not NAME <ADDRESS>: $maintainer" ;;
esac
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "section: $(dpkg-deb -f "$deb" Section)"
[ "$(dpkg-deb -f "$deb" Priority)" = optional ] || fail "priority: $(dpkg-deb -f "$deb" Priority)"
homepage=$(dpkg-deb -f "$deb" Homepage)
case $homepage in ""|https://*) ;; *) fail "homepage: $homepage" ;; esac

# lintian itself: no error or warning that is not overridden, and every
# override in the package says why on the comment line above it.
command -v lintian >/dev/null || fail "lintian is missing (scripts/deps installs it)"
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" \
  >"$work/lintian.log" 2>&1 || fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
overrides=$root/usr/share/lintian/overrides/kesta-utilities
if [ -f "$overrides" ]; then
  awk '/^[^#[:space:]]/ && previous !~ /^#/ {print; bad = 1} {previous = $0} END {exit bad}' "$overrides" >"$work/overrides.bare" ||
    fail "lintian overrides without a reason: $(cat "$work/overrides.bare")"
fi
for program in usr/bin/ATLOOK usr/bin/byteflip usr/bin/IDXFIX usr/bin/dbtool usr/bin/zetc usr/libexec/kesta/zet; do
  if readelf -SW "$root/$program" | grep -q ' \.comment '; then fail "$program keeps its .comment section"; fi
done

# Every program hardened as Debian builds them: a position-independent
# executable with full RELRO and immediate binding, the stack protector and
# the fortified C library calls.
if [ "$hardened" = ON ]; then
  for program in usr/bin/ATLOOK usr/bin/byteflip usr/bin/IDXFIX usr/bin/dbtool usr/bin/zetc usr/libexec/kesta/zet \
                 usr/lib/kesta/kesta.so; do
    elf=$root/$program
    readelf -h "$elf" | grep -q 'Type:.*DYN' || fail "$program is not position-independent"
    readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program has no RELRO"
    readelf -dW "$elf" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "$program does not bind at once (-z now)"
    symbols=$(readelf --dyn-syms -W "$elf")
    echo "$symbols" | grep -q __stack_chk_fail || fail "$program is built without the stack protector"
    echo "$symbols" | grep -v __stack_chk | grep -Eq '__[a-z]+_chk' || fail "$program is built without _FORTIFY_SOURCE"
  done
fi

# Installed programs find their data from any shell, with no KESTA and no
# profile script: byteflip explains a database it cannot open with the
# catalogue's texts, not "Message number N.", and zet itself (not its
# launcher) finds the capability file and kesta.db.
"$root/usr/bin/dbtool" create --order both "$root/usr/share/doc/kesta-utilities/examples/file.json" "$work/whole.db"
mkdir "$work/short"
head -c 600 "$work/whole.db" > "$work/short/short.db"
(cd "$work/short" && echo y | env -u KESTA "$root/usr/bin/byteflip" short.db >"$work/flip.out" 2>&1) || true
if grep -q 'Message number' "$work/flip.out"; then fail "byteflip without KESTA: $(cat "$work/flip.out")"; fi
mkdir "$work/bare"
header=$(cd "$work/bare" && env -u KESTA TERM=xterm DBPATH="$work/bare" "$root/usr/libexec/kesta/zet" zet) ||
  fail "zet without KESTA failed: $header"
case $header in *"ZET Field Source Menu"*) ;; *) fail "zet without KESTA painted no title: $header" ;; esac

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
"$root/usr/bin/dbtool" create "$root/usr/share/doc/kesta-utilities/examples/file.json" "$db/file.db"
"$root/usr/bin/dbtool" check "$db/file.db" >/dev/null || fail "the example database is not clean"
{ printf 'CUST\0\0\0\0\0CITY'; head -c 41 /dev/zero; } > "$db/requests"
(cd "$db" && DBPATH="$db" "$root/usr/bin/ATLOOK" requests answers)
answer=$(od -An -td2 "$db/answers" | tr -s ' ' | sed 's/^ //')
[ "$answer" = "5 20" ] || fail "ATLOOK answered: $answer"

# The demo source compiled by the packaged compiler into a clean database.
demo=$work/demo
mkdir "$demo"
cp "$root/usr/share/doc/kesta-utilities/examples/demo/fields.zet" "$demo/"
(cd "$demo" && "$root/usr/bin/zetc" fields.zet zet.err) || fail "zetc: $(cat "$demo/zet.err")"
"$root/usr/bin/dbtool" check "$demo/file.db" >/dev/null || fail "the compiled demo database is not clean"

# The header of zet painted from the packaged kesta.db, which the launcher's
# KESTA lets zet copy into the database directory.
header=$(cd "$demo" && env -u KESTA TERM=xterm DBPATH="$demo" "$root/usr/bin/zet" zet) || fail "zet zet failed"
case $header in *"ZET Field Source Menu"*) ;; *) fail "zet zet painted no title: $header" ;; esac
cmp -s "$demo/kesta.db" "$root/usr/share/kesta/kesta.db" || fail "zet did not provide kesta.db"

# A file of the other byte and word order converted by the packaged byteflip.
"$root/usr/bin/dbtool" create --order both "$root/usr/share/doc/kesta-utilities/examples/file.json" "$db/foreign.db"
(cd "$db" && echo y | "$root/usr/bin/byteflip" foreign.db >/dev/null 2>&1) || fail "byteflip failed"
nrec=$(od -An -td2 -j2 -N2 "$db/foreign.db" | tr -d ' ')
[ "$nrec" = 2 ] || fail "byteflip left NREC at $nrec"
# ... and searchable by key again once the packaged IDXFIX has rebuilt its table.
"$root/usr/bin/IDXFIX" "$db/foreign.db" >/dev/null || fail "IDXFIX failed"
"$root/usr/bin/dbtool" check "$db/foreign.db" >/dev/null || fail "the rebuilt foreign database is not clean"
# The completion as installed, reached by another program's name, with the
# packaged dbtool.
[ "$(readlink "$root/usr/share/bash-completion/completions/zet")" = dbtool ] ||
  fail "completions/zet does not lead to completions/dbtool"
bash "$(dirname "$0")/check_completion.sh" "$root/usr/share/bash-completion/completions/zet" "$root/usr/bin" ||
  fail "the installed bash completion"

# The SQLite extension of the package loads into the sqlite3 shell and reads
# a database file there.
# (Not a sanitizer build's: its runtime must be loaded first, which the
# shell has not done.)
extension=$root/usr/lib/kesta/kesta.so
if command -v sqlite3 >/dev/null && ! readelf -dW "$extension" | grep -q 'NEEDED.*lib[a-z]*san'; then
  tables=$(cd "$db" && sqlite3 :memory: ".load $extension" "SELECT kesta_tables('file.db')") ||
    fail "sqlite3 cannot load /usr/lib/kesta/kesta.so"
  [ "$tables" = "CUST, ORDER" ] || fail "the extension made the tables: $tables"
fi
echo "package $(basename "$deb"): Depends: $depends"

