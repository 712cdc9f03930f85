#!/usr/bin/env bash
# No installed file but the machine's settings holds the database account's
# password: the files of the install (into a temporary root) are searched
# with strings(1) for the value the packaged settings file holds.
#   tst_no_secret.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

secret=$(sed -n 's/^"DB_Password"="\(.*\)"\r\{0,1\}$/\1/p' "$src/packaging/HKLM.reg")
[ -n "$secret" ] || { echo "FAIL: packaging/HKLM.reg holds no DB_Password"; exit 1; }
DESTDIR=$tmp cmake --install "$build" --component agent >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; echo "FAIL: install"; exit 1; }
files=$(find "$tmp" -type f ! -name install.log | sort)
n=$(wc -l <<<"$files")
[ "$n" -ge 5 ] || { echo "FAIL: only $n files installed"; exit 1; }
grep -q '/libdQuorvane_OCX\.so$' <<<"$files" || { echo "FAIL: the control is not installed"; exit 1; }
failures=0
while IFS= read -r f; do
  case "$f" in */etc/quorvane/HKLM.reg) continue ;; esac
  # Compressed files (manual pages, changelog) are searched unpacked.
  if [[ "$f" == *.gz ]]; then
    found=$(gzip -dc "$f" | strings -a | grep -cF -- "$secret")
  else
    found=$(strings -a "$f" | grep -cF -- "$secret")
  fi
  if [ "$found" -gt 0 ]; then
    echo "FAIL: ${f#$tmp} holds the database password"
    failures=$((failures + 1))
  fi
done <<<"$files"
echo "searched $n installed files"
[ $failures -eq 0 ] && echo "PASS: no installed file but HKLM.reg holds the password"
[ $failures -eq 0 ]
