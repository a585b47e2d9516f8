#!/bin/sh
# setup.sh DEMO_DIR DATA_DIR [ZETC]: makes DEMO_DIR a database directory for
# the demo from a copy of this folder: fields.zet, an empty errlog (so that
# failures are logged), the dictionary kesta.db from DATA_DIR, and the user
# database file.db that the compiler ZETC builds from fields.zet. A DEMO_DIR
# that holds fields.zet already is kept as it is, so edits survive; only
# what is missing is added. The committed sample is never changed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
demo=$1
data=$2
zetc=${3:-}

mkdir -p "$demo"
if [ ! -e "$demo/fields.zet" ]; then
  if [ -f "$here/fields.zet" ]; then
    cp "$here/fields.zet" "$demo/fields.zet"
    chmod u+w "$demo/fields.zet"
    echo "Demo database directory: $demo (a fresh copy of examples/demo)"
  else
    echo "examples/demo/fields.zet is missing: Edit starts a new one"
  fi
else
  echo "Demo database directory: $demo (kept; remove it for a fresh copy)"
fi
[ -e "$demo/errlog" ] || : > "$demo/errlog"
if [ ! -e "$demo/kesta.db" ]; then
  cp "$data/kesta.db" "$demo/kesta.db"
  chmod u+w "$demo/kesta.db"
fi

if [ ! -e "$demo/fields.zet" ] || [ -e "$demo/file.db" ]; then
  exit 0
fi
if [ -z "$zetc" ] || [ ! -x "$zetc" ]; then
  echo "The compiler zetc is not built: the demo has no file.db yet, and Compile will not find zetc"
  exit 0
fi
if (cd "$demo" && "$zetc" fields.zet zet.err); then
  echo "zetc compiled fields.zet into file.db"
else
  echo "zetc found errors in fields.zet: they are in $demo/zet.err"
fi
